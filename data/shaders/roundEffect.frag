#version 440
// The video of a tile inside a rounded rectangle with a soft edge and a thin grey rim;
// transparent outside. Lengths are in pixels from the centre of the effect.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    float width;
    float height;
    float radius;
    float edgeSoftness;
    float shadowSoftness;
};
layout(binding = 1) uniform sampler2D src;

float roundedBoxDistance(vec2 p, vec2 halfSize, float r) {
    return length(max(abs(p) - halfSize + vec2(r, r), 0.0)) - r;
}

void main() {
    vec2 p = (qt_TexCoord0 - vec2(0.5, 0.5)) * vec2(width, height);
    float inner = roundedBoxDistance(p, vec2(width / 2.0 - 1.0, height / 2.0 - 1.0), radius);
    float a = max(1.0 - smoothstep(-edgeSoftness, 2.0 * edgeSoftness, inner), 0.0);
    vec4 sampled = texture(src, qt_TexCoord0);
    vec4 video = a * vec4(sampled.rgb, a);
    float s = 1.0 - smoothstep(-1.0, shadowSoftness, roundedBoxDistance(p, vec2(width / 2.0, height / 2.0), radius));
    fragColor = mix(video, vec4(0.4, 0.4, 0.4, 1.0), s - a) * qt_Opacity;
}
