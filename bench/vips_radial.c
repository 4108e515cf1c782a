/* vips_radial: libvips's fastest way to the picture of one POINT attractor
 * (white at the centre, fading linearly to black at half the width), for
 * compare_4096.sh to time talvoric-render against.
 *
 *   vips_radial SIZE OUTPUT
 *
 * One lazy pipeline on libvips's C API, evaluated in tiles on every core as
 * the file is written: the coordinates of every pixel (vips_xyz), moved so
 * the centre is 0 (vips_linear), squared (vips_multiply) and averaged over
 * the two bands (vips_bandmean), the square root (vips_math2_const1, power
 * 0.5) times the square root of two is the distance d, then 255 (1 - d / R)
 * (vips_linear1) cut to 0..255 (vips_cast_uchar) and three copies joined as
 * red, green and blue (vips_bandjoin). OUTPUT's extension chooses the
 * writer; ".ppm" writes a binary PPM of SIZE x SIZE x 3 bytes, the form
 * libvips writes fastest. Exit code 0 when written, 1 otherwise. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <vips/vips.h>

int main(int argc, char **argv) {
  if (VIPS_INIT(argv[0])) vips_error_exit("cannot start libvips");
  if (argc != 3 || atoi(argv[1]) < 1) {
    fprintf(stderr, "usage: vips_radial SIZE OUTPUT.ppm\n");
    return 2;
  }
  const int size = atoi(argv[1]);
  const double centre = size * 0.5;
  const double radius = size * 0.5;

  VipsImage *context = vips_image_new();
  VipsImage **t = (VipsImage **)vips_object_local_array(VIPS_OBJECT(context), 8);
  double scale[2] = {1.0, 1.0};
  double offset[2] = {-centre, -centre};
  int failed = vips_xyz(&t[0], size, size, NULL) ||
               vips_linear(t[0], &t[1], scale, offset, 2, NULL) ||
               vips_multiply(t[1], t[1], &t[2], NULL) ||
               vips_bandmean(t[2], &t[3], NULL) ||
               vips_math2_const1(t[3], &t[4], VIPS_OPERATION_MATH2_POW, 0.5, NULL) ||
               vips_linear1(t[4], &t[5], -255.0 * sqrt(2.0) / radius, 255.0, NULL) ||
               vips_cast_uchar(t[5], &t[6], NULL);
  if (!failed) {
    VipsImage *channels[3] = {t[6], t[6], t[6]};
    failed = vips_bandjoin(channels, &t[7], 3, NULL) ||
             vips_image_write_to_file(t[7], argv[2], NULL);
  }
  if (failed) fprintf(stderr, "vips_radial: %s", vips_error_buffer());
  g_object_unref(context);
  vips_shutdown();
  return failed ? 1 : 0;
}
