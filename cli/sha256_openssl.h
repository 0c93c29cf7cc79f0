// The SHA-256 of copy manifests on Linux: OpenSSL's libcrypto behind the engine's
// Sha256View.
#pragma once

#include "copy/manifest.h"

const Sha256View* opensslSha256();
