// SPDX-License-Identifier: MIT
#include "db/cipher/CipherProvider.h"

#include <dlfcn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <pthread.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

namespace morvax::db {

namespace {

constexpr int kExpectedEngineVersion = 3015002;  // SQLite inside SQLCipher 3.4.1

// Places in the table of the functions replaced here.
constexpr std::size_t kRandomEntry = 4;
constexpr std::size_t kHmacEntry = 5;
constexpr std::size_t kKdfEntry = 6;
constexpr std::size_t kCipherEntry = 7;

using detail::ProviderFunction;
using detail::ProviderTable;
static_assert(sizeof(ProviderTable) == 0xa0, "twenty function pointers");

using RandomFunction = int (*)(void* ctx, void* buffer, int length);
using HmacFunction = int (*)(void* ctx, unsigned char* key, int keySize, unsigned char* in,
                             int inSize, unsigned char* in2, int in2Size, unsigned char* out);
using KdfFunction = int (*)(void* ctx, const unsigned char* pass, int passSize, unsigned char* salt,
                            int saltSize, int workFactor, int keySize, unsigned char* key);
using CipherFunction = int (*)(void* ctx, int mode, unsigned char* key, int keySize,
                               unsigned char* iv, unsigned char* in, int inSize,
                               unsigned char* out);

constexpr int kOk = 0;     // SQLITE_OK
constexpr int kError = 1;  // SQLITE_ERROR
constexpr int kEncrypt = 1;
constexpr int kDecrypt = 0;

std::atomic<CipherFunction> stockCipher{nullptr};
std::atomic<KdfFunction> stockKdf{nullptr};
std::atomic<void*> installedTable{nullptr};

// ---- the engine's crypto entry points --------------------------------------------------------

// Not in the installed header, so looked up by name when first needed: an engine built with
// another backend has no sqlcipher_openssl_setup, and the program must still start with it.
struct EngineEntryPoints {
    void* (*getProvider)() = nullptr;
    int (*registerProvider)(void* provider) = nullptr;
    void* (*allocate)(int size) = nullptr;
    int (*opensslSetup)(void* provider) = nullptr;
    void (*activate)() = nullptr;
};

// The loaded object (library or program) that holds `address`; nullptr when none does.
const void* ObjectOf(const void* address) {
    Dl_info info{};
    return dladdr(address, &info) != 0 ? info.dli_fbase : nullptr;
}

template <typename F>
const void* ObjectOfFunction(F function) {
    return ObjectOf(reinterpret_cast<const void*>(function));
}

// The library of the engine this program calls.
const void* EngineObject() {
    static const void* object = ObjectOfFunction(&sqlite3_libversion_number);
    return object;
}

template <typename F>
bool Resolve(F& function, const char* name) {
    function = reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
    return function != nullptr && EngineObject() != nullptr &&
           ObjectOfFunction(function) == EngineObject();
}

// The entry points, each found in the engine's own library; nullopt for another version of
// the engine or when one is missing.
const std::optional<EngineEntryPoints>& Engine() {
    static const std::optional<EngineEntryPoints> engine =
        []() -> std::optional<EngineEntryPoints> {
        if (sqlite3_libversion_number() != kExpectedEngineVersion) {
            return std::nullopt;
        }
        EngineEntryPoints e;
        if (!Resolve(e.getProvider, "sqlcipher_get_provider") ||
            !Resolve(e.registerProvider, "sqlcipher_register_provider") ||
            !Resolve(e.allocate, "sqlcipher_malloc") ||
            !Resolve(e.opensslSetup, "sqlcipher_openssl_setup") ||
            !Resolve(e.activate, "sqlcipher_activate")) {
            return std::nullopt;
        }
        return e;
    }();
    return engine;
}

// ---- forks: a child must not hand out the IVs its parent hands out ----------------------------

std::atomic<unsigned> forkGeneration{0};

void AfterForkInChild() {
    forkGeneration.fetch_add(1, std::memory_order_relaxed);
}

// --- IVs: random bytes drawn from OpenSSL's generator a few kilobytes at a time. A forked child
// starts with a copy of its parent's unused bytes; it throws them away before its first draw.
int BufferedRandom(void* /*ctx*/, void* buffer, int length) {
    struct Pool {
        std::array<unsigned char, 4096> bytes{};
        std::size_t used = 4096;
        unsigned generation = 0;
        ~Pool() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
    };
    thread_local Pool pool;
    if (const unsigned generation = forkGeneration.load(std::memory_order_relaxed);
        pool.generation != generation) {
        OPENSSL_cleanse(pool.bytes.data(), pool.bytes.size());
        pool.used = pool.bytes.size();
        pool.generation = generation;
    }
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

int CachedKdf(void* ctx, const unsigned char* pass, int passSize, unsigned char* salt, int saltSize,
              int workFactor, int keySize, unsigned char* key) {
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

// ---- the checks before the table's entries are replaced ------------------------------------

// The stock functions of `table` against OpenSSL called directly, and the faster ones against
// the stock ones: the same derived key, the same signature, the same ciphertext both ways.
// Only called on a table that IsStockOpenSslTable accepted, whose entries are known.
bool GivesKnownAnswers(const ProviderTable& table) {
    const auto kdf = reinterpret_cast<KdfFunction>(table[kKdfEntry]);
    const auto hmac = reinterpret_cast<HmacFunction>(table[kHmacEntry]);
    const auto cipher = reinterpret_cast<CipherFunction>(table[kCipherEntry]);
    // The backend's context starts with the cipher; these functions read nothing else of it.
    struct {
        const EVP_CIPHER* cipher;
    } context{EVP_aes_256_cbc()};
    std::array<unsigned char, 32> key{};
    std::array<unsigned char, 16> salt{};
    std::array<unsigned char, 16> iv{};
    std::array<unsigned char, 64> page{};
    for (std::size_t i = 0; i < page.size(); ++i) {
        page[i] = static_cast<unsigned char>(i * 7 + 1);
    }
    std::copy_n(page.begin() + 5, salt.size(), salt.begin());
    std::copy_n(page.begin() + 17, iv.size(), iv.begin());
    unsigned char pass[] = "prueba";
    const int passSize = static_cast<int>(sizeof pass - 1);

    std::array<unsigned char, 32> expected{};
    if (PKCS5_PBKDF2_HMAC_SHA1(reinterpret_cast<const char*>(pass), passSize, salt.data(),
                               static_cast<int>(salt.size()), 3, static_cast<int>(key.size()),
                               expected.data()) != 1 ||
        kdf(&context, pass, passSize, salt.data(), static_cast<int>(salt.size()), 3,
            static_cast<int>(key.size()), key.data()) != kOk ||
        key != expected) {
        return false;
    }

    std::array<unsigned char, EVP_MAX_MD_SIZE> macExpected{};
    std::array<unsigned char, EVP_MAX_MD_SIZE> macStock{};
    std::array<unsigned char, EVP_MAX_MD_SIZE> macOurs{};
    unsigned int macSize = 0;
    if (HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), page.data(), page.size(),
             macExpected.data(), &macSize) == nullptr ||
        hmac(&context, key.data(), static_cast<int>(key.size()), page.data(), 40, page.data() + 40,
             24, macStock.data()) != kOk ||
        CachedHmac(&context, key.data(), static_cast<int>(key.size()), page.data(), 40,
                   page.data() + 40, 24, macOurs.data()) != kOk ||
        macSize != 20 || macStock != macExpected || macOurs != macExpected) {
        return false;
    }

    std::array<unsigned char, 64> stockOut{};
    std::array<unsigned char, 64> ourOut{};
    const int size = static_cast<int>(page.size());
    if (cipher(&context, kEncrypt, key.data(), 32, iv.data(), page.data(), size, stockOut.data()) !=
            kOk ||
        CachedCipher(&context, kEncrypt, key.data(), 32, iv.data(), page.data(), size,
                     ourOut.data()) != kOk ||
        stockOut != ourOut || stockOut == page) {
        return false;
    }
    std::array<unsigned char, 64> stockBack{};
    std::array<unsigned char, 64> ourBack{};
    return cipher(&context, kDecrypt, key.data(), 32, iv.data(), ourOut.data(), size,
                  stockBack.data()) == kOk &&
           CachedCipher(&context, kDecrypt, key.data(), 32, iv.data(), ourOut.data(), size,
                        ourBack.data()) == kOk &&
           stockBack == page && ourBack == page;
}

void Install() {
    const std::optional<EngineEntryPoints>& engine = Engine();
    if (!engine || Aes256Cbc() == nullptr || Hmac() == nullptr ||
        sqlite3_initialize() != SQLITE_OK) {
        return;
    }
    // One activation held for the process: the engine frees its registered table when its last
    // keyed connection closes, and would then go back to the stock one for the next.
    engine->activate();
    void* current = engine->getProvider();
    // The engine allocated its table (through its own allocator) with the size of the structure
    // it was built with: twenty entries, or the layout is not the one written for here.
    if (current == nullptr ||
        sqlite3_msize(current) != static_cast<sqlite3_uint64>(sizeof(ProviderTable))) {
        return;
    }
    ProviderTable entries;
    std::memcpy(entries.data(), current, sizeof entries);
    if (!detail::IsStockOpenSslTable(entries)) {
        return;
    }
    stockCipher.store(reinterpret_cast<CipherFunction>(entries[kCipherEntry]));
    stockKdf.store(reinterpret_cast<KdfFunction>(entries[kKdfEntry]));
    if (!GivesKnownAnswers(entries) || pthread_atfork(nullptr, nullptr, &AfterForkInChild) != 0) {
        return;
    }
    void* table = engine->allocate(static_cast<int>(sizeof entries));
    if (table == nullptr) {
        return;
    }
    entries[kRandomEntry] = reinterpret_cast<ProviderFunction>(&BufferedRandom);
    entries[kHmacEntry] = reinterpret_cast<ProviderFunction>(&CachedHmac);
    entries[kKdfEntry] = reinterpret_cast<ProviderFunction>(&CachedKdf);
    entries[kCipherEntry] = reinterpret_cast<ProviderFunction>(&CachedCipher);
    std::memcpy(table, entries.data(), sizeof entries);
    engine->registerProvider(table);  // frees the stock table
    installedTable.store(table);
}

}  // namespace

namespace detail {

std::optional<ProviderTable> StockOpenSslTable() {
    const std::optional<EngineEntryPoints>& engine = Engine();
    if (!engine) {
        return std::nullopt;
    }
    ProviderTable table{};
    if (engine->opensslSetup(table.data()) != kOk) {
        return std::nullopt;
    }
    return table;
}

bool IsStockOpenSslTable(const ProviderTable& table) {
    const std::optional<ProviderTable> stock = StockOpenSslTable();
    if (!stock) {
        return false;
    }
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i] == nullptr || table[i] != (*stock)[i] ||
            ObjectOfFunction(table[i]) != EngineObject()) {
            return false;
        }
    }
    return true;
}

}  // namespace detail

bool CachedCipherContextsActive() {
    void* installed = installedTable.load();
    return installed != nullptr && Engine() && Engine()->getProvider() == installed;
}

void UseCachedCipherContexts() {
    static std::once_flag once;
    std::call_once(once, Install);
}

}  // namespace morvax::db
