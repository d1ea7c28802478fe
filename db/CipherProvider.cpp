// SPDX-License-Identifier: MIT
#include "db/CipherProvider.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

// The engine's crypto-provider interface: a table of functions that each keyed connection
// copies when it is keyed. Not in the installed header; these are the exported entry points
// of the 3.4 series (on SQLite 3.15.2), whose table layout was checked against that build.
extern "C" {
void* sqlcipher_get_provider(void);
int sqlcipher_register_provider(void* provider);
void* sqlcipher_malloc(int size);
int sqlcipher_openssl_setup(void* provider);
}

namespace morvax::db {

namespace {

constexpr int kExpectedEngineVersion = 3015002;  // SQLite inside the supported build
constexpr int kProviderSize = 0xa0;              // twenty function pointers

using RandomFunction = int (*)(void* ctx, void* buffer, int length);
using HmacFunction = int (*)(void* ctx, unsigned char* key, int keySize, unsigned char* in,
                             int inSize, unsigned char* in2, int in2Size, unsigned char* out);
using KdfFunction = int (*)(void* ctx, const unsigned char* pass, int passSize,
                            unsigned char* salt, int saltSize, int workFactor, int keySize,
                            unsigned char* key);
using CipherFunction = int (*)(void* ctx, int mode, unsigned char* key, int keySize,
                               unsigned char* iv, unsigned char* in, int inSize,
                               unsigned char* out);

// Byte offsets of the slots replaced in the function table.
constexpr int kRandomSlot = 0x20;
constexpr int kHmacSlot = 0x28;
constexpr int kKdfSlot = 0x30;
constexpr int kCipherSlot = 0x38;

constexpr int kOk = 0;     // SQLITE_OK
constexpr int kError = 1;  // SQLITE_ERROR
constexpr int kEncrypt = 1;

std::atomic<CipherFunction> stockCipher{nullptr};
std::atomic<KdfFunction> stockKdf{nullptr};

template <typename F>
F& Slot(void* table, int offset) {
    return *reinterpret_cast<F*>(static_cast<unsigned char*>(table) + offset);
}

// --- IVs: random bytes drawn from OpenSSL's generator a few kilobytes at a time.
int BufferedRandom(void* /*ctx*/, void* buffer, int length) {
    struct Pool {
        std::array<unsigned char, 4096> bytes{};
        std::size_t used = 4096;
        ~Pool() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
    };
    thread_local Pool pool;
    auto* out = static_cast<unsigned char*>(buffer);
    auto left = static_cast<std::size_t>(length < 0 ? 0 : length);
    if (left > pool.bytes.size()) {
        return RAND_bytes(out, length) == 1 ? kOk : kError;
    }
    while (left > 0) {
        if (pool.used == pool.bytes.size()) {
            if (RAND_bytes(pool.bytes.data(), static_cast<int>(pool.bytes.size())) != 1) {
                return kError;
            }
            pool.used = 0;
        }
        const std::size_t take = std::min(left, pool.bytes.size() - pool.used);
        std::memcpy(out, pool.bytes.data() + pool.used, take);
        OPENSSL_cleanse(pool.bytes.data() + pool.used, take);  // an IV is handed out once
        pool.used += take;
        out += take;
        left -= take;
    }
    return kOk;
}

// --- Key derivation: tens of thousands of PBKDF2 rounds (about 50 ms) each time a connection
// is keyed. The same password and file salt always give the same key, and the program keys
// several connections to one file (its own, the print engine's, the reports' second reader),
// so the last few derived keys are kept for the process.
struct DerivedKey {
    std::vector<unsigned char> pass;
    std::vector<unsigned char> salt;
    int workFactor = 0;
    std::vector<unsigned char> key;

    ~DerivedKey() {
        OPENSSL_cleanse(pass.data(), pass.size());
        OPENSSL_cleanse(key.data(), key.size());
    }
    DerivedKey() = default;
    DerivedKey(const DerivedKey&) = delete;
    DerivedKey& operator=(const DerivedKey&) = delete;
};

bool SameBytes(const std::vector<unsigned char>& kept, const unsigned char* bytes, int size) {
    return size >= 0 && kept.size() == static_cast<std::size_t>(size) &&
           (size == 0 || CRYPTO_memcmp(kept.data(), bytes, kept.size()) == 0);
}

int CachedKdf(void* ctx, const unsigned char* pass, int passSize, unsigned char* salt,
              int saltSize, int workFactor, int keySize, unsigned char* key) {
    static std::mutex mutex;
    static std::deque<DerivedKey> kept;
    constexpr std::size_t kKept = 8;
    {
        std::lock_guard lock(mutex);
        for (const DerivedKey& entry : kept) {
            if (entry.workFactor == workFactor &&
                entry.key.size() == static_cast<std::size_t>(keySize) &&
                SameBytes(entry.pass, pass, passSize) && SameBytes(entry.salt, salt, saltSize)) {
                std::memcpy(key, entry.key.data(), entry.key.size());
                return kOk;
            }
        }
    }
    const KdfFunction stock = stockKdf.load();
    if (stock == nullptr) {
        return kError;
    }
    const int rc = stock(ctx, pass, passSize, salt, saltSize, workFactor, keySize, key);
    if (rc != kOk || passSize < 0 || saltSize < 0 || keySize <= 0) {
        return rc;
    }
    std::lock_guard lock(mutex);
    if (kept.size() == kKept) {
        kept.pop_front();
    }
    DerivedKey& entry = kept.emplace_back();
    entry.pass.assign(pass, pass + passSize);
    entry.salt.assign(salt, salt + saltSize);
    entry.workFactor = workFactor;
    entry.key.assign(key, key + keySize);
    return rc;
}

// A context keyed once and restarted for every page while the key stays the same.
template <typename Context, void (*Free)(Context*)>
struct KeyedContext {
    Context* context = nullptr;
    std::array<unsigned char, 64> key{};
    int keySize = -1;

    bool SameKey(const unsigned char* k, int size) const {
        return size == keySize && size <= static_cast<int>(key.size()) &&
               CRYPTO_memcmp(key.data(), k, static_cast<std::size_t>(size)) == 0;
    }
    void Remember(const unsigned char* k, int size) {
        OPENSSL_cleanse(key.data(), key.size());
        if (size >= 0 && size <= static_cast<int>(key.size())) {
            std::memcpy(key.data(), k, static_cast<std::size_t>(size));
            keySize = size;
        } else {
            keySize = -1;
        }
    }
    void Forget() {
        OPENSSL_cleanse(key.data(), key.size());
        keySize = -1;
    }
    KeyedContext() = default;
    KeyedContext(const KeyedContext&) = delete;
    KeyedContext& operator=(const KeyedContext&) = delete;
    ~KeyedContext() {
        Forget();
        Free(context);
    }
};

using MacState = KeyedContext<EVP_MAC_CTX, EVP_MAC_CTX_free>;
using CipherState = KeyedContext<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>;

const EVP_CIPHER* Aes256Cbc() {
    static EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
    return cipher;
}

EVP_MAC* Hmac() {
    static EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    return mac;
}

// --- Page signature: HMAC-SHA1 over `in` then `in2`.
int CachedHmac(void* /*ctx*/, unsigned char* key, int keySize, unsigned char* in, int inSize,
               unsigned char* in2, int in2Size, unsigned char* out) {
    thread_local MacState state;
    if (state.context == nullptr) {
        if (Hmac() == nullptr || (state.context = EVP_MAC_CTX_new(Hmac())) == nullptr) {
            return kError;
        }
    }
    bool ok;
    if (state.SameKey(key, keySize)) {
        ok = EVP_MAC_init(state.context, nullptr, 0, nullptr) == 1;
    } else {
        char digest[] = "SHA1";
        const OSSL_PARAM params[] = {
            OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
            OSSL_PARAM_construct_end()};
        ok = EVP_MAC_init(state.context, key, static_cast<std::size_t>(keySize), params) == 1;
        if (ok) {
            state.Remember(key, keySize);
        } else {
            state.Forget();
        }
    }
    std::size_t written = 0;
    ok = ok && EVP_MAC_update(state.context, in, static_cast<std::size_t>(inSize)) == 1 &&
         EVP_MAC_update(state.context, in2, static_cast<std::size_t>(in2Size)) == 1 &&
         EVP_MAC_final(state.context, out, &written, EVP_MAX_MD_SIZE) == 1;
    return ok ? kOk : kError;
}

// --- Page encryption: AES-256-CBC without padding, one context per direction.
int CachedCipher(void* ctx, int mode, unsigned char* key, int keySize, unsigned char* iv,
                 unsigned char* in, int inSize, unsigned char* out) {
    // The provider context begins with the cipher chosen for the database; anything but the
    // default AES-256-CBC goes to the stock function.
    const auto* chosen = *static_cast<const EVP_CIPHER* const*>(ctx);
    if (chosen == nullptr || EVP_CIPHER_get_nid(chosen) != NID_aes_256_cbc ||
        Aes256Cbc() == nullptr) {
        const CipherFunction stock = stockCipher.load();
        return stock != nullptr ? stock(ctx, mode, key, keySize, iv, in, inSize, out) : kError;
    }
    thread_local CipherState encrypting;
    thread_local CipherState decrypting;
    CipherState& state = mode == kEncrypt ? encrypting : decrypting;
    if (state.context == nullptr && (state.context = EVP_CIPHER_CTX_new()) == nullptr) {
        return kError;
    }
    const int encrypt = mode == kEncrypt ? 1 : 0;
    bool ok;
    if (state.SameKey(key, keySize)) {
        ok = EVP_CipherInit_ex2(state.context, nullptr, nullptr, iv, encrypt, nullptr) == 1;
    } else {
        ok = EVP_CipherInit_ex2(state.context, Aes256Cbc(), key, iv, encrypt, nullptr) == 1 &&
             EVP_CIPHER_CTX_set_padding(state.context, 0) == 1;
        if (ok) {
            state.Remember(key, keySize);
        } else {
            state.Forget();
        }
    }
    int length = 0;
    int last = 0;
    ok = ok && EVP_CipherUpdate(state.context, out, &length, in, inSize) == 1 &&
         EVP_CipherFinal_ex(state.context, out + length, &last) == 1;
    return ok ? kOk : kError;
}

bool IsOurs(void* provider) {
    return provider != nullptr && Slot<CipherFunction>(provider, kCipherSlot) == &CachedCipher;
}

}  // namespace

bool CachedCipherContextsActive() {
    return IsOurs(sqlcipher_get_provider());
}

void UseCachedCipherContexts() {
    if (sqlite3_libversion_number() != kExpectedEngineVersion || Aes256Cbc() == nullptr ||
        Hmac() == nullptr || IsOurs(sqlcipher_get_provider())) {
        return;
    }
    // The engine frees the registered table itself (when its last keyed connection closes),
    // so the table comes from its allocator; it then falls back to the stock table, and the
    // next keying here installs this one again.
    void* table = sqlcipher_malloc(kProviderSize);
    if (table == nullptr) {
        return;
    }
    sqlcipher_openssl_setup(table);
    stockCipher.store(Slot<CipherFunction>(table, kCipherSlot));
    stockKdf.store(Slot<KdfFunction>(table, kKdfSlot));
    Slot<RandomFunction>(table, kRandomSlot) = &BufferedRandom;
    Slot<HmacFunction>(table, kHmacSlot) = &CachedHmac;
    Slot<CipherFunction>(table, kCipherSlot) = &CachedCipher;
    Slot<KdfFunction>(table, kKdfSlot) = &CachedKdf;
    sqlcipher_register_provider(table);
}

}  // namespace morvax::db
