#pragma once
// OpenSSL's libcrypto, loaded the first time something needs it. Loading it at start costs every process
// about two milliseconds (its mapping, relocation and initialisation): more than the whole of a
// `norlo status`, which never needs it. The helper daemon (its build fingerprint) and the installer
// (the encoded script) load it when they first hash or encode.

#include <openssl/evp.h>

namespace norlo {

struct LibCrypto {
    decltype(&EVP_MD_CTX_new) mdContextNew = nullptr;
    decltype(&EVP_MD_CTX_free) mdContextFree = nullptr;
    decltype(&EVP_sha256) sha256 = nullptr;
    decltype(&EVP_DigestInit_ex) digestInit = nullptr;
    decltype(&EVP_DigestUpdate) digestUpdate = nullptr;
    decltype(&EVP_DigestFinal_ex) digestFinal = nullptr;
    decltype(&EVP_EncodeBlock) encodeBlock = nullptr;

    // The library's functions; throws std::runtime_error naming the library when it cannot be loaded or
    // lacks one of them. Loaded once per process, and kept.
    static const LibCrypto& get();
};

} // namespace norlo
