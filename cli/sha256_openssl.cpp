/*
 * Wraps OpenSSL's digest calls as the begin, update and finish functions of a Sha256View, the
 * context travelling between them as an untyped pointer.
 */
#include "cli/sha256_openssl.h"

#include <openssl/evp.h>

namespace {

void* begin() {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  if (context && EVP_DigestInit_ex(context, EVP_sha256(), nullptr) == 1) return context;
  // Covers both failures, since EVP_MD_CTX_free accepts null.
  EVP_MD_CTX_free(context);
  return nullptr;
}

int update(void* hash, const void* bytes, size_t count) {
  return EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(hash), bytes, count) == 1 ? 0 : -1;
}

// Frees the context on failure as well, so hash must not be used afterwards.
int finish(void* hash, uint8_t digest[Sha256Size]) {
  auto* context = static_cast<EVP_MD_CTX*>(hash);
  unsigned int length = 0;
  int result = EVP_DigestFinal_ex(context, digest, &length) == 1 && length == Sha256Size ? 0 : -1;
  EVP_MD_CTX_free(context);
  return result;
}

const Sha256View gOpenssl = {nullptr, begin, update, finish};

}  // namespace

const Sha256View* opensslSha256() {
  return &gOpenssl;
}
