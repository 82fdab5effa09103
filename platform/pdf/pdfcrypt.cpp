/*
 * Opens the standard security handler of an encryption dictionary with the empty user password and
 * decrypts strings and streams with the key it derives. The constructor checks /Filter and /R and
 * sets NeedsPassword, then hands over to the opener for revisions 2 to 4 (MD5 and RC4 checked
 * against /U) or for 5 and 6 (the SHA-2 and AES hash checked against /U, then /UE unwrapped). An
 * opener that meets what it cannot read overwrites the state, and only a match turns it to Open.
 * Decrypt reads the key and methods the openers set, and leaves data untouched unless the state is
 * Open.
 */
#include "pdfcrypt.h"

#include <windows.h>
#include <bcrypt.h>
#include <wincrypt.h>

#include <algorithm>
#include <vector>

namespace pdf {
namespace crypto {
namespace {

// Owners of the CNG and CryptoAPI handles.
struct AlgorithmHandle {
    // Null when the provider could not be opened, so callers test h before any use; each owner
    // below releases its handle on scope exit, so the early returns leak nothing.
    BCRYPT_ALG_HANDLE h = nullptr;
    explicit AlgorithmHandle(const wchar_t* name) {
        if (BCryptOpenAlgorithmProvider(&h, name, nullptr, 0) != 0) h = nullptr;
    }
    ~AlgorithmHandle() { if (h) BCryptCloseAlgorithmProvider(h, 0); }
};
struct KeyHandle {
    BCRYPT_KEY_HANDLE h = nullptr;
    ~KeyHandle() { if (h) BCryptDestroyKey(h); }
};
struct HashHandle {
    BCRYPT_HASH_HANDLE h = nullptr;
    ~HashHandle() { if (h) BCryptDestroyHash(h); }
};
struct ProviderHandle {
    HCRYPTPROV h = 0;
    ~ProviderHandle() { if (h) CryptReleaseContext(h, 0); }
};
struct CapiKeyHandle {
    HCRYPTKEY h = 0;
    ~CapiKeyHandle() { if (h) CryptDestroyKey(h); }
};

// The CNG calls take non-const byte pointers even for their input buffers, hence the const_cast.
PUCHAR Bytes(const std::string& s) { return reinterpret_cast<PUCHAR>(const_cast<char*>(s.data())); }

} // namespace

std::string Hash(const wchar_t* algorithm, const std::string& data) {
    AlgorithmHandle alg(algorithm);
    if (!alg.h) return std::string();
    DWORD length = 0, got = 0;
    // The digest length comes from the provider (16 bytes for MD5, 32, 48 or 64 for the SHA-2
    // family), so one function serves every algorithm.
    if (BCryptGetProperty(alg.h, BCRYPT_HASH_LENGTH, reinterpret_cast<PUCHAR>(&length), sizeof length, &got, 0) != 0)
        return std::string();
    HashHandle hash;
    if (BCryptCreateHash(alg.h, &hash.h, nullptr, 0, nullptr, 0, 0) != 0) return std::string();
    if (BCryptHashData(hash.h, Bytes(data), static_cast<ULONG>(data.size()), 0) != 0) return std::string();
    std::string digest(length, '\0');
    if (BCryptFinishHash(hash.h, Bytes(digest), length, 0) != 0) return std::string();
    return digest;
}

bool AesCbc(bool encrypt, const std::string& key, const std::string& iv, std::string& data) {
    // No padding flag is passed to CNG, so the data must already fill whole 16-byte blocks; the
    // key length (16 or 32 bytes here) selects AES-128 or AES-256.
    if (data.size() % 16 != 0 || iv.size() != 16) return false;
    if (data.empty()) return true;
    AlgorithmHandle alg(BCRYPT_AES_ALGORITHM);
    if (!alg.h) return false;
    if (BCryptSetProperty(alg.h, BCRYPT_CHAINING_MODE, reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_CBC)),
                          sizeof(BCRYPT_CHAIN_MODE_CBC), 0) != 0)
        return false;
    KeyHandle k;
    if (BCryptGenerateSymmetricKey(alg.h, &k.h, nullptr, 0, Bytes(key), static_cast<ULONG>(key.size()), 0) != 0)
        return false;
    // CNG updates the IV buffer as it chains, so it works on a copy and the caller's iv stays as
    // given.
    std::string vector = iv;
    std::string out(data.size(), '\0');
    ULONG got = 0;
    NTSTATUS rc = encrypt ? BCryptEncrypt(k.h, Bytes(data), static_cast<ULONG>(data.size()), nullptr, Bytes(vector), 16,
                                          Bytes(out), static_cast<ULONG>(out.size()), &got, 0)
                          : BCryptDecrypt(k.h, Bytes(data), static_cast<ULONG>(data.size()), nullptr, Bytes(vector), 16,
                                          Bytes(out), static_cast<ULONG>(out.size()), &got, 0);
    // A partial result counts as failure; data is replaced only on full success.
    if (rc != 0 || got != data.size()) return false;
    data.swap(out);
    return true;
}

bool Rc4(const std::string& givenKey, std::string& data) {
    if (givenKey.empty() || givenKey.size() > 16) return false;
    if (data.empty()) return true;
    // The provider salts keys of 40 bits whatever it is told. RC4 takes its key's bytes in turn,
    // over and over, so the key written twice is the same key: short keys go in doubled.
    std::string key = givenKey;
    while (key.size() < 10) key += givenKey;
    // A 9-byte key doubled is 18 bytes, over the limit of 16, so it goes in as given; 1 to 8 bytes
    // reach 10 to 16 (a 5-byte key becomes 10).
    if (key.size() > 16) key = givenKey;
    ProviderHandle provider;
    if (!CryptAcquireContextW(&provider.h, nullptr, MS_ENHANCED_PROV_W, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT))
        return false;
    // A plain key blob: its header, its length, its bytes.
    std::vector<BYTE> blob(sizeof(BLOBHEADER) + sizeof(DWORD) + key.size());
    BLOBHEADER* header = reinterpret_cast<BLOBHEADER*>(blob.data());
    header->bType = PLAINTEXTKEYBLOB;
    header->bVersion = CUR_BLOB_VERSION;
    header->reserved = 0;
    header->aiKeyAlg = CALG_RC4;
    const DWORD length = static_cast<DWORD>(key.size());
    memcpy(blob.data() + sizeof(BLOBHEADER), &length, sizeof length);
    memcpy(blob.data() + sizeof(BLOBHEADER) + sizeof length, key.data(), key.size());
    CapiKeyHandle k;
    // CRYPT_NO_SALT keeps the provider from adding salt to the imported key.
    if (!CryptImportKey(provider.h, blob.data(), static_cast<DWORD>(blob.size()), 0, CRYPT_NO_SALT, &k.h)) return false;
    DWORD n = static_cast<DWORD>(data.size());
    // RC4 is its own inverse, so decrypting serves both ways; it works in place and the length
    // must come back unchanged.
    return CryptDecrypt(k.h, 0, TRUE, 0, reinterpret_cast<BYTE*>(&data[0]), &n) && n == data.size();
}

} // namespace crypto

namespace {

// Thirty-two fixed bytes that start the key seed and are the text checked against /U.
const unsigned char kPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                    0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                    0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

std::string Padding() { return std::string(reinterpret_cast<const char*>(kPadding), 32); }

std::string Md5(const std::string& s) { return crypto::Hash(BCRYPT_MD5_ALGORITHM, s); }

// Writes the low bytes of v, least significant first: LittleEndian(0x01020304, 3) gives the bytes
// 04 03 02.
std::string LittleEndian(uint32_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    return out;
}

const std::string* StringOf(const Value& dict, const char* key) {
    const Value* v = dict.Get(key);
    // Null both for a missing key and for a value that is not a string.
    return v && v->type == Value::String ? &v->text : nullptr;
}

// The hash of revision 6 (and the plain SHA-256 of revision 5) over password, salt and the
// user key data (empty when checking the user password).
std::string Revision6Hash(int revision, const std::string& password, const std::string& salt, const std::string& userData) {
    std::string k = crypto::Hash(BCRYPT_SHA256_ALGORITHM, password + salt + userData);
    // Revision 5 stops at the plain digest; a digest that is not 32 bytes (an empty one on
    // failure) is returned as it is.
    if (revision == 5 || k.size() != 32) return k;
    for (int round = 0;; ++round) {
        std::string block = password + k + userData, k1;
        // The block is repeated 64 times, so its length is a multiple of 16 and AES-CBC needs no
        // padding.
        k1.reserve(block.size() * 64);
        for (int i = 0; i < 64; ++i) k1 += block;
        // The first half of k is the AES-128 key and the second half the IV.
        if (!crypto::AesCbc(true, k.substr(0, 16), k.substr(16, 16), k1)) return std::string();
        int sum = 0;
        for (int i = 0; i < 16; ++i) sum += static_cast<unsigned char>(k1[i]);
        // The sum of the first 16 encrypted bytes modulo 3 picks the next digest: a sum of 300
        // gives 0 and SHA-256, 301 gives SHA-384.
        const wchar_t* next = sum % 3 == 0 ? BCRYPT_SHA256_ALGORITHM : sum % 3 == 1 ? BCRYPT_SHA384_ALGORITHM : BCRYPT_SHA512_ALGORITHM;
        k = crypto::Hash(next, k1);
        if (k.empty()) return k;
        // After the 64th round at the least, until the last byte encrypted is at most the
        // rounds made less 32.
        const int rounds = round + 1;
        // After round index 63 (64 rounds) the loop ends if the last byte is at most 32; after 70
        // rounds, at most 38.
        if (rounds >= 64 && static_cast<unsigned char>(k1.back()) <= rounds - 32) break;
        // A bound on the loop: past it the hash counts as failed and comes back empty.
        if (round > 1000) return std::string();
    }
    // SHA-384 and SHA-512 give 48 or 64 bytes; only the first 32 are the hash.
    return k.substr(0, 32);
}

} // namespace

SecurityHandler::SecurityHandler(const Value& encrypt, const std::string& firstId) {
    if (encrypt.type != Value::Dictionary) {
        state_ = State::Damaged;
        return;
    }
    const Value* filter = encrypt.Get("Filter");
    // Any other filter leaves the default state, Unsupported.
    if (!filter || !filter->IsName("Standard")) return;
    const Value* r = encrypt.Get("R");
    if (!r || r->Int(-1) < 0) {
        state_ = State::Damaged;
        return;
    }
    revision_ = r->Int(0);
    // A revision outside 2 to 6 also leaves the state Unsupported.
    if (revision_ < 2 || revision_ > 6) return;
    // The opening functions say Unsupported or Damaged themselves where they meet what is not
    // read or cannot be right.
    state_ = State::NeedsPassword;
    // An opener that returns false without touching the state leaves NeedsPassword: the empty
    // password did not match.
    const bool opened = revision_ <= 4 ? OpenRevision2to4(encrypt, firstId) : OpenRevision5or6(encrypt);
    if (opened && state_ == State::NeedsPassword) state_ = State::Open;
}

// The methods of strings and streams; false (the state said) for a crypt filter this reader
// does not know, or one of the other family of revisions (AES-256 is revisions 5 and 6 alone).
bool SecurityHandler::SetMethods(const Value& encrypt, bool aes256) {
    strings_ = CryptFilter(encrypt, "StrF");
    streams_ = CryptFilter(encrypt, "StmF");
    for (Method m : {strings_, streams_}) {
        if (m == Method::Identity) continue;
        // Identity passes for either family; otherwise AES-256 must appear exactly when the
        // revision is 5 or 6, so AESV3 under revision 4, or RC4 under revision 6, is Unsupported.
        if (m == Method::Unknown || (m == Method::AES256) != aes256) {
            state_ = State::Unsupported;
            return false;
        }
    }
    return true;
}

SecurityHandler::Method SecurityHandler::CryptFilter(const Value& encrypt, const char* key) const {
    const Value* v = encrypt.Get("V");
    const int version = v ? v->Int(0) : 0;
    // Below version 4 there are no crypt filters: both strings and streams use RC4.
    if (version < 4) return Method::RC4;
    const Value* name = encrypt.Get(key);
    if (!name || name->type != Value::Name || name->text == "Identity") return Method::Identity;
    const Value* filters = encrypt.Get("CF");
    const Value* filter = filters ? filters->Get(name->text.c_str()) : nullptr;
    const Value* cfm = filter ? filter->Get("CFM") : nullptr;
    // A filter missing from /CF, or one without /CFM, is read as Identity here.
    if (!cfm || cfm->IsName("None")) return Method::Identity;
    if (cfm->IsName("V2")) return Method::RC4;
    if (cfm->IsName("AESV2")) return Method::AES128;
    if (cfm->IsName("AESV3")) return Method::AES256;
    return Method::Unknown;
}

bool SecurityHandler::OpenRevision2to4(const Value& encrypt, const std::string& firstId) {
    const std::string* o = StringOf(encrypt, "O");
    const std::string* u = StringOf(encrypt, "U");
    const Value* p = encrypt.Get("P");
    const Value* v = encrypt.Get("V");
    // The permissions are a 32-bit field, written signed or not.
    if (!o || !u || !p || !p->IsNumber() || p->number < -2147483648.0 || p->number > 4294967295.0 || o->size() < 32 ||
        u->size() < 32) {
        state_ = State::Damaged;
        return false;
    }
    const int version = v ? v->Int(0) : 0;
    // Version 3 is a method of its own, never published: not read.
    if (version < 1 || version > 4 || version == 3) {
        state_ = State::Unsupported;
        return false;
    }
    if (!SetMethods(encrypt, false)) return false;
    if (version == 4) {
        // A crypt filter name this reader does not know leaves the file unread.
        for (const char* k : {"StrF", "StmF"}) {
            const Value* name = encrypt.Get(k);
            const Value* filters = encrypt.Get("CF");
            if (name && name->type == Value::Name && name->text != "Identity" &&
                !(filters && filters->Get(name->text.c_str()) && filters->Get(name->text.c_str())->Get("CFM"))) {
                state_ = State::Unsupported;
                return false;
            }
        }
    }
    size_t length = 5;
    if (revision_ >= 3) {
        const Value* bits = encrypt.Get("Length");
        int n = bits ? bits->Int(128) : 128;
        // AESV2 always uses a 128-bit key, whatever /Length says.
        if (version == 4 && (strings_ == Method::AES128 || streams_ == Method::AES128)) n = 128;
        if (n < 40 || n > 128 || n % 8 != 0) {
            state_ = State::Unsupported;
            return false;
        }
        // /Length is in bits: 40 gives 5 key bytes, 128 gives 16; revision 2 keeps the 5 set
        // above.
        length = static_cast<size_t>(n / 8);
    }
    const Value* meta = encrypt.Get("EncryptMetadata");
    std::string seed = Padding() + o->substr(0, 32) + LittleEndian(static_cast<uint32_t>(static_cast<int64_t>(p->number)), 4) + firstId;
    // Unencrypted metadata adds four 0xFF bytes to the seed, from revision 4 on.
    if (revision_ >= 4 && meta && meta->type == Value::Boolean && !meta->boolean) seed += "\xff\xff\xff\xff";
    std::string key = Md5(seed);
    if (key.size() != 16) return false;
    if (revision_ >= 3)
        for (int i = 0; i < 50; ++i) key = Md5(key.substr(0, length));
    key_ = key.substr(0, length);
    // The empty user password is right when it gives the file's /U.
    std::string check;
    if (revision_ == 2) {
        check = Padding();
        if (!crypto::Rc4(key_, check)) return false;
        // Revision 2 encrypts the padding once and compares all 32 bytes of /U.
        return check == u->substr(0, 32);
    }
    check = Md5(Padding() + firstId);
    // Twenty RC4 passes, each with the key's bytes XORed with the pass number (pass 0 uses the key
    // itself); only the first 16 bytes of /U are compared.
    for (int i = 0; i < 20; ++i) {
        std::string k = key_;
        for (char& c : k) c = static_cast<char>(c ^ i);
        if (!crypto::Rc4(k, check)) return false;
    }
    return check.size() == 16 && check == u->substr(0, 16);
}

bool SecurityHandler::OpenRevision5or6(const Value& encrypt) {
    const std::string* u = StringOf(encrypt, "U");
    const std::string* ue = StringOf(encrypt, "UE");
    const std::string* o = StringOf(encrypt, "O");
    const std::string* oe = StringOf(encrypt, "OE");
    // /U holds the 32-byte hash, an 8-byte validation salt and an 8-byte key salt; /UE holds the
    // 32-byte file key encrypted.
    if (!u || !ue || !o || !oe || u->size() < 48 || ue->size() < 32 || o->size() < 48 || oe->size() < 32) {
        state_ = State::Damaged;
        return false;
    }
    if (!SetMethods(encrypt, true)) return false;
    const std::string password;   // the empty user password
    // The validation salt checks the empty password against /U; a mismatch leaves NeedsPassword.
    if (Revision6Hash(revision_, password, u->substr(32, 8), std::string()) != u->substr(0, 32)) return false;
    std::string intermediate = Revision6Hash(revision_, password, u->substr(40, 8), std::string());
    std::string key = ue->substr(0, 32);
    // The key salt gives the AES-256 key that unwraps /UE with a zero IV and no padding.
    if (intermediate.size() != 32 || !crypto::AesCbc(false, intermediate, std::string(16, '\0'), key)) return false;
    key_ = key;
    return true;
}

bool SecurityHandler::Decrypt(Method method, std::string& data, int number, int generation) const {
    // When the handler is not Open, the data passes through unchanged and the call still succeeds.
    if (state_ != State::Open || method == Method::Identity) return true;
    std::string key = key_;
    if (method != Method::AES256) {
        // The object's own key: the file key with the object's number and generation.
        std::string seed = key_ + LittleEndian(static_cast<uint32_t>(number), 3) + LittleEndian(static_cast<uint32_t>(generation), 2);
        if (method == Method::AES128) seed += "sAlT";
        // The object key is n+5 bytes, capped at 16: a 5-byte file key gives 10, a 16-byte key
        // gives 16. AES-256 uses the file key directly.
        key = Md5(seed).substr(0, std::min<size_t>(key_.size() + 5, 16));
    }
    if (method == Method::RC4) return crypto::Rc4(key, data);
    // AES: the first block is the initialisation vector, the last is padded.
    if (data.size() < 16 || data.size() % 16 != 0) {
        // Data that cannot hold an IV and whole blocks is cleared, not passed on as ciphertext.
        data.clear();
        return false;
    }
    std::string body = data.substr(16);
    if (!crypto::AesCbc(false, key, data.substr(0, 16), body)) return false;
    // A stream that holds only its IV decrypts to empty.
    if (body.empty()) { data.clear(); return true; }
    const unsigned pad = static_cast<unsigned char>(body.back());
    // Only the last byte of the padding is read: 0x04 drops four bytes. A bad value returns false
    // and leaves data as it came.
    if (pad < 1 || pad > 16 || pad > body.size()) return false;
    body.resize(body.size() - pad);
    data.swap(body);
    return true;
}

} // namespace pdf
