// The standard security handler (revisions 2 to 6) opened with the empty user password, and
// the decryption of strings and streams it gives. The digests and ciphers are the system's:
// MD5, SHA-2 and AES through CNG (bcrypt), RC4 through the CryptoAPI's enhanced provider,
// which Wine's CNG lacks.
#pragma once
#include <cstdint>
#include <string>

#include "pdfvalue.h"

namespace pdf {

class SecurityHandler {
public:
    enum class State {
        Open,          // the empty user password opens the file
        NeedsPassword, // the file needs a password other than the empty one
        Unsupported,   // a handler, revision or cipher this reader does not know
        Damaged,       // the dictionary's values are missing or cannot be right
    };

    // Opens the handler of the encryption dictionary (its values resolved) with the empty user
    // password; firstId is the first element of the trailer's /ID (empty when it has none).
    SecurityHandler(const Value& encrypt, const std::string& firstId);
    State state() const { return state_; }

    // Decrypts a string or a stream of object (number, generation) in place; false when it
    // cannot be (a broken padding or a cipher failure).
    bool DecryptString(std::string& data, int number, int generation) const {
        return Decrypt(strings_, data, number, generation);
    }
    bool DecryptStream(std::string& data, int number, int generation) const {
        return Decrypt(streams_, data, number, generation);
    }

private:
    enum class Method { Identity, RC4, AES128, AES256, Unknown };
    bool Decrypt(Method method, std::string& data, int number, int generation) const;
    bool OpenRevision2to4(const Value& encrypt, const std::string& firstId);
    bool OpenRevision5or6(const Value& encrypt);
    Method CryptFilter(const Value& encrypt, const char* key) const;
    bool SetMethods(const Value& encrypt, bool aes256);

    State state_ = State::Unsupported;
    int revision_ = 0;
    Method strings_ = Method::Identity, streams_ = Method::Identity;
    std::string key_;   // the file key
};

namespace crypto {
// Digests by the CNG algorithm name (L"MD5", L"SHA256", L"SHA384", L"SHA512"); empty on failure.
std::string Hash(const wchar_t* algorithm, const std::string& data);
// AES in CBC mode without padding (data a multiple of 16 bytes); false on failure.
bool AesCbc(bool encrypt, const std::string& key, const std::string& iv, std::string& data);
// RC4 over data in place; false on failure.
bool Rc4(const std::string& key, std::string& data);
} // namespace crypto

} // namespace pdf
