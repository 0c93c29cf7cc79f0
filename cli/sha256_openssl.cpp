/*
 * Puts OpenSSL's EVP digest calls behind three plain functions that share the context as an
 * untyped pointer.
 */
#include "cli/sha256_openssl.h"

#include <openssl/evp.h>

namespace {

void* begin() {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  if (context && EVP_DigestInit_ex(context, EVP_sha256(), nullptr) == 1) return context;
  // Also reached with null when the allocation failed, which EVP_MD_CTX_free accepts.
  EVP_MD_CTX_free(context);
  return nullptr;
}

void update(void* hash, const void* bytes, size_t count) {
  EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(hash), bytes, count);
}

// Frees the context, so the hash pointer must not be used afterwards.
void finish(void* hash, uint8_t digest[Sha256Size]) {
  auto* context = static_cast<EVP_MD_CTX*>(hash);
  unsigned int length = 0;
  EVP_DigestFinal_ex(context, digest, &length);
  EVP_MD_CTX_free(context);
}

const Sha256View gOpenssl = {begin, update, finish};

}  // namespace

const Sha256View* opensslSha256() {
  return &gOpenssl;
}
