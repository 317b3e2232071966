/* Checks an update signing key before the program embeds it: 32 bytes of standard
 * base64 that name a point of Ed25519 outside the small subgroup, and a key with which
 * libgcrypt verifies without ending the process (libgcrypt 1.10 aborts on some keys that
 * are not points of the curve). Exit status 0 only for a good key; the reason otherwise
 * goes to standard error. Run on the build machine at configure time. */
#include <gcrypt.h>
#include <stdio.h>
#include <string.h>

static int refuse(const char* why) {
  fprintf(stderr, "%s\n", why);
  return 1;
}

int main(int argc, char** argv) {
  if (argc != 2 || strlen(argv[1]) != 44) return refuse("expected 44 characters of base64");
  char key[45];
  memcpy(key, argv[1], 45);
  size_t length = 0;
  gpgrt_b64state_t state = gpgrt_b64dec_start(NULL);
  if (!state || gpgrt_b64dec_proc(state, key, 44, &length) || gpgrt_b64dec_finish(state) ||
      length != 32)
    return refuse("not 32 bytes of base64");

  if (!gcry_check_version(NULL)) return refuse("libgcrypt did not start");
  gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
  gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);

  gcry_sexp_t publicKey = NULL;
  if (gcry_sexp_build(&publicKey, NULL, "(public-key (ecc (curve Ed25519) (flags eddsa) (q %b)))",
                      (int)length, key))
    return refuse("not an Ed25519 public key");
  gcry_ctx_t ctx = NULL;
  if (gcry_mpi_ec_new(&ctx, publicKey, NULL)) return refuse("not an Ed25519 public key");
  gcry_mpi_point_t q = gcry_mpi_ec_get_point("q", ctx, 1);
  if (!q || !gcry_mpi_ec_curve_point(q, ctx)) return refuse("not a point of the curve");

  /* A point of small order would accept forged signatures: 8 times it must not be the
   * neutral element. */
  gcry_mpi_point_t eight = gcry_mpi_point_new(0);
  gcry_mpi_t cofactor = gcry_mpi_set_ui(NULL, 8);
  gcry_mpi_t x = gcry_mpi_new(0), y = gcry_mpi_new(0);
  gcry_mpi_ec_mul(eight, cofactor, q, ctx);
  if (gcry_mpi_ec_get_affine(x, y, eight, ctx)) return refuse("a point of small order");

  unsigned char zero[32] = {0};
  gcry_sexp_t data = NULL, sig = NULL;
  gcry_sexp_build(&data, NULL, "(data (flags eddsa) (hash-algo sha512) (value %b))", 4, "test");
  gcry_sexp_build(&sig, NULL, "(sig-val (eddsa (r %b) (s %b)))", 32, zero, 32, zero);
  gcry_pk_verify(sig, data, publicKey); /* must come back; the outcome does not matter */
  return 0;
}
