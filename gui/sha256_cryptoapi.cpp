// The SHA-256 of the copies' checksum list, from the system's CryptoAPI (a provider of
// the RSA and AES kind, which has SHA-256 since Windows XP SP3).
#include <windows.h>

#include <wincrypt.h>

#include <algorithm>
#include <new>

#include "copy/manifest.h"
#include "gui/views.h"

namespace {

// CALG_SHA_256: the headers name it only from Windows XP SP3's level on.
constexpr ALG_ID Sha256Algorithm = ALG_CLASS_HASH | ALG_TYPE_ANY | 12;

struct Hash {
  HCRYPTPROV provider = 0;
  HCRYPTHASH hash = 0;
};

void release(Hash* hash) {
  if (hash->hash) CryptDestroyHash(hash->hash);
  if (hash->provider) CryptReleaseContext(hash->provider, 0);
  delete hash;
}

void* begin() {
  auto* hash = new (std::nothrow) Hash;
  if (!hash) return nullptr;
  if (!CryptAcquireContextA(&hash->provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT) ||
      !CryptCreateHash(hash->provider, Sha256Algorithm, 0, 0, &hash->hash)) {
    release(hash);
    return nullptr;
  }
  return hash;
}

// Whether the system has the provider and its SHA-256 (Windows before XP SP3 has not):
// asked once.
bool available() {
  static int known = -1;
  if (known < 0) {
    void* hash = begin();
    known = hash != nullptr;
    if (hash) release(static_cast<Hash*>(hash));
  }
  return known == 1;
}

int update(void* hash, const void* bytes, size_t count) {
  const auto* at = static_cast<const BYTE*>(bytes);
  // The call takes a 32-bit count.
  while (count > 0) {
    DWORD part = static_cast<DWORD>(std::min<size_t>(count, 0x40000000));
    if (!CryptHashData(static_cast<Hash*>(hash)->hash, at, part, 0)) return -1;
    at += part;
    count -= part;
  }
  return 0;
}

int finish(void* hash, uint8_t digest[Sha256Size]) {
  DWORD size = Sha256Size;
  bool got = CryptGetHashParam(static_cast<Hash*>(hash)->hash, HP_HASHVAL, digest, &size, 0) &&
             size == Sha256Size;
  release(static_cast<Hash*>(hash));
  return got ? 0 : -1;
}

const Sha256View gView = {available, begin, update, finish};

}  // namespace

void installSha256() {
  setSha256View(&gView);
}
