#version 450
// One instance is one primitive of the scene: a rounded rectangle filled or
// stroked, or an image (an atlas cell or the document picture). The quad
// covers the primitive plus a pixel of anti-aliasing margin for shapes.
layout(location = 0) in vec4 in_rect;    // device pixels: x0, y0, x1, y1
layout(location = 1) in vec4 in_colour;  // premultiplied
layout(location = 2) in vec4 in_params;  // radius, stroke width, kind, unused
layout(location = 3) in vec4 in_uv;      // image cell: u0, v0, u1, v1

layout(push_constant) uniform Push { vec2 size; } pc;

layout(location = 0) out vec2 v_pos;
layout(location = 1) out vec2 v_uv;
layout(location = 2) flat out vec4 v_rect;
layout(location = 3) flat out vec4 v_colour;
layout(location = 4) flat out vec4 v_params;

void main() {
  const vec2 corners[6] = vec2[6](vec2(0, 0), vec2(1, 0), vec2(0, 1), vec2(1, 0), vec2(1, 1), vec2(0, 1));
  vec2 corner = corners[gl_VertexIndex];
  float kind = in_params.z;
  float grow = kind < 1.5 ? 1.0 + in_params.y : 0.0;
  vec2 p = mix(in_rect.xy - grow, in_rect.zw + grow, corner);
  v_pos = p;
  v_uv = mix(in_uv.xy, in_uv.zw, corner);
  v_rect = in_rect;
  v_colour = in_colour;
  v_params = in_params;
  gl_Position = vec4(p / pc.size * 2.0 - 1.0, 0.0, 1.0);
}
