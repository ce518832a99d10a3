#version 450
layout(set = 0, binding = 0) uniform sampler2D atlas;
layout(set = 0, binding = 1) uniform sampler2D doc;

layout(location = 0) in vec2 v_pos;
layout(location = 1) in vec2 v_uv;
layout(location = 2) flat in vec4 v_rect;
layout(location = 3) flat in vec4 v_colour;
layout(location = 4) flat in vec4 v_params;

layout(location = 0) out vec4 out_colour;

// Signed distance from p to a rounded rectangle (negative inside).
float rounded_rect_distance(vec2 p, vec4 r, float radius) {
  vec2 centre = (r.xy + r.zw) * 0.5;
  vec2 half_size = (r.zw - r.xy) * 0.5;
  vec2 q = abs(p - centre) - half_size + radius;
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
}

// The share of the pixel inside an edge at distance d: exact for edges on
// the pixel grid, a close estimate elsewhere.
float coverage(float d) { return clamp(0.5 - d, 0.0, 1.0); }

void main() {
  float kind = v_params.z;
  float radius = v_params.x;
  if (kind < 0.5) {
    out_colour = v_colour * coverage(rounded_rect_distance(v_pos, v_rect, radius));
  } else if (kind < 1.5) {
    // A stroke centred on the rectangle: the outer shape minus the inner one;
    // square corners stay square (miter joins).
    float u = v_params.y * 0.5;
    vec4 outer = v_rect + vec4(-u, -u, u, u);
    vec4 inner = v_rect + vec4(u, u, -u, -u);
    float outer_radius = radius > 0.0 ? radius + u : 0.0;
    float inner_radius = max(radius - u, 0.0);
    float a = coverage(rounded_rect_distance(v_pos, outer, outer_radius));
    if (inner.z > inner.x && inner.w > inner.y) {
      a -= coverage(rounded_rect_distance(v_pos, inner, inner_radius));
    }
    out_colour = v_colour * clamp(a, 0.0, 1.0);
  } else if (kind < 2.5) {
    out_colour = textureLod(atlas, v_uv, 0.0);
  } else {
    // The document picture is opaque: its alpha byte is not read.
    out_colour = vec4(textureLod(doc, v_uv, 0.0).rgb, 1.0);
  }
}
