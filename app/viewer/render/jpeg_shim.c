/*
 * Decodes a JPEG held in memory, or reads only its size, through one routine, run_decoder; a null
 * output pointer selects the size-only path. Library errors leave through shim_error_exit, which
 * copies out the message and jumps back to the setjmp in run_decoder, where the decoder is
 * destroyed. route_errors therefore runs first, then setjmp, then open_decoder.
 */
#include "jpeg_shim.h"

#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <jpeglib.h>

struct shim_error {
  /* Must stay the first member: shim_error_exit casts the manager pointer in cinfo->err back to
     the whole struct. */
  struct jpeg_error_mgr manager;
  jmp_buf jump;
  char* message;
  size_t message_size;
};

static void shim_error_exit(j_common_ptr cinfo) {
  struct shim_error* error = (struct shim_error*)cinfo->err;
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  if (error->message != NULL && error->message_size > 0) {
    snprintf(error->message, error->message_size, "%s", text);
  }
  /* The library requires that error_exit not return; the 1 sends setjmp into its cleanup branch. */
  longjmp(error->jump, 1);
}

/* Drops warnings as well as trace text, so damaged data the library can recover from still
   decodes, without a report. */
static void shim_quiet(j_common_ptr cinfo, int level) {
  (void)cinfo;
  (void)level;
}

/* Decoded data is bounded by the caller's size check; the library's own
   working memory is bounded here. */
static const long kMaxWorkingMemory = 268435456L;

/* Points the decoder's errors at `error`; setjmp stays with the caller. */
static void route_errors(struct jpeg_decompress_struct* cinfo, struct shim_error* error, char* message,
                         size_t message_size) {
  memset(cinfo, 0, sizeof *cinfo);
  /* jpeg_std_error fills in the whole manager, so the two overrides below have to follow it. */
  cinfo->err = jpeg_std_error(&error->manager);
  error->manager.error_exit = shim_error_exit;
  error->manager.emit_message = shim_quiet;
  error->message = message;
  error->message_size = message_size;
}

static int open_decoder(struct jpeg_decompress_struct* cinfo, const unsigned char* data, size_t size) {
  jpeg_create_decompress(cinfo);
  /* The memory manager exists only once jpeg_create_decompress has run. */
  cinfo->mem->max_memory_to_use = kMaxWorkingMemory;
  jpeg_mem_src(cinfo, data, (unsigned long)size);
  return jpeg_read_header(cinfo, TRUE) == JPEG_HEADER_OK;
}

/* Reads the header into *width and *height and, when `out` is not null,
   decodes the picture into it (the size must still be the same). */
static int run_decoder(const unsigned char* data, size_t size, unsigned char* out, unsigned* width,
                       unsigned* height, char* message, size_t message_size) {
  struct jpeg_decompress_struct cinfo;
  struct shim_error error;
  /* Assigned after setjmp and read after longjmp; without volatile its value there would be
     indeterminate. */
  unsigned char* volatile cmyk_row = NULL;
  route_errors(&cinfo, &error, message, message_size);
  if (setjmp(error.jump)) {
    free(cmyk_row);
    jpeg_destroy_decompress(&cinfo);
    return 1;
  }
  if (!open_decoder(&cinfo, data, size)) {
    snprintf(message, message_size, "no JPEG header");
    jpeg_destroy_decompress(&cinfo);
    return 1;
  }
  if (out == NULL) {
    *width = cinfo.image_width;
    *height = cinfo.image_height;
    jpeg_destroy_decompress(&cinfo);
    return 0;
  }
  const int cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  /* The library converts YCCK to CMYK but not CMYK to RGB, so those pictures are converted row by
     row below. */
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  jpeg_start_decompress(&cinfo);
  /* Checked before the first write, because `out` is sized from the caller's width and height. */
  if (cinfo.output_width != *width || cinfo.output_height != *height) {
    snprintf(message, message_size, "size changed while decoding");
    jpeg_destroy_decompress(&cinfo);
    return 1;
  }
  if (cmyk) {
    cmyk_row = malloc((size_t)*width * 4);
    if (cmyk_row == NULL) {
      snprintf(message, message_size, "out of memory");
      jpeg_destroy_decompress(&cinfo);
      return 1;
    }
  }
  while (cinfo.output_scanline < cinfo.output_height) {
    /* Computed before the read, which advances output_scanline; the cast keeps the product out of
       32-bit arithmetic. */
    unsigned char* target = out + (size_t)cinfo.output_scanline * *width * 4;
    JSAMPROW row = cmyk ? cmyk_row : target;
    jpeg_read_scanlines(&cinfo, &row, 1);
    if (cmyk) {
      /* Adobe writes CMYK inverted: each stored value is 255 - ink. */
      for (unsigned x = 0; x < *width; ++x) {
        const unsigned k = cmyk_row[x * 4 + 3];
        /* Stored values count light, not ink, so colour times black gives RGB: 200 with k 128 is
           25600 / 255 = 100. */
        target[x * 4 + 0] = (unsigned char)(cmyk_row[x * 4 + 0] * k / 255);
        target[x * 4 + 1] = (unsigned char)(cmyk_row[x * 4 + 1] * k / 255);
        target[x * 4 + 2] = (unsigned char)(cmyk_row[x * 4 + 2] * k / 255);
        target[x * 4 + 3] = 255;
      }
    }
  }
  /* Finishing can still jump to the handler, which frees cmyk_row itself, so the free comes after
     it. */
  jpeg_finish_decompress(&cinfo);
  free(cmyk_row);
  jpeg_destroy_decompress(&cinfo);
  return 0;
}

int velm_jpeg_read_size(const unsigned char* data, size_t size, unsigned* width, unsigned* height,
                        char* message, size_t message_size) {
  return run_decoder(data, size, NULL, width, height, message, message_size);
}

int velm_jpeg_decode_rgba(const unsigned char* data, size_t size, unsigned char* out, unsigned width,
                          unsigned height, char* message, size_t message_size) {
  return run_decoder(data, size, out, &width, &height, message, message_size);
}
