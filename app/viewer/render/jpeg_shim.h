#pragma once
/* libjpeg reports errors by longjmp; this C file is the only place that
   jumps, so no C++ destructor is ever skipped. Both calls return 0 on
   success and otherwise write the library's message into `message`. */

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

int velm_jpeg_read_size(const unsigned char* data, size_t size, unsigned* width, unsigned* height,
                        char* message, size_t message_size);

/* Decodes into `out`, `width` × `height` × 4 bytes of straight R, G, B, A
   (alpha 255); the size must be the one `velm_jpeg_read_size` gave. */
int velm_jpeg_decode_rgba(const unsigned char* data, size_t size, unsigned char* out, unsigned width,
                          unsigned height, char* message, size_t message_size);

#ifdef __cplusplus
}
#endif
