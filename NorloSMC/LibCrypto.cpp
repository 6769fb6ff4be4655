/*
 * Opens libcrypto at run time and fills one table of typed function pointers, which later callers
 * share.
 */
#include "NorloSMC/LibCrypto.h"

#include <stdexcept>
#include <string>

#include <dlfcn.h>

namespace norlo {

namespace {

// Function is deduced from the destination member, so the cast takes the type OpenSSL's header
// declares.
template <typename Function> void bindCryptoFunction(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
    if (!function) {
        throw std::runtime_error(std::string(NORLO_LIBCRYPTO_SONAME) + " has no " + name);
    }
}

LibCrypto loadLibCrypto() {
    // RTLD_NOW makes unresolved functions fail here, not at a later call.
    void* library = ::dlopen(NORLO_LIBCRYPTO_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // dlerror clears its message when read, so it is called once and kept.
        const char* why = ::dlerror();
        throw std::runtime_error(std::string("cannot load ") + NORLO_LIBCRYPTO_SONAME + ": " +
                                 (why ? why : "unknown error"));
    }
    LibCrypto crypto;
    bindCryptoFunction(library, "EVP_MD_CTX_new", crypto.mdContextNew);
    bindCryptoFunction(library, "EVP_MD_CTX_free", crypto.mdContextFree);
    bindCryptoFunction(library, "EVP_sha256", crypto.sha256);
    bindCryptoFunction(library, "EVP_DigestInit_ex", crypto.digestInit);
    bindCryptoFunction(library, "EVP_DigestUpdate", crypto.digestUpdate);
    bindCryptoFunction(library, "EVP_DigestFinal_ex", crypto.digestFinal);
    bindCryptoFunction(library, "EVP_EncodeBlock", crypto.encodeBlock);
    return crypto; // the library stays loaded for the life of the process
}

} // namespace

const LibCrypto& LibCrypto::get() {
    // Initialisation is thread-safe; if the loader throws, the next call tries again.
    static const LibCrypto crypto = loadLibCrypto();
    return crypto;
}

} // namespace norlo
