#pragma once

#include <QDateTime>
#include <QString>

// OpenPGP encryption to one public key kept in a file, through GPGME and
// GnuPG's gpg. Every operation works in a private keyring of its own, in a
// temporary directory that goes with it: nothing is imported into the user's
// keyring, no agent or passphrase is involved, and the key is trusted for
// that one operation because the site chose the file. Only this layer sees
// GPGME.
namespace OpenPgp {

enum class KeyProblem
{
    None,
    Missing,       // no file of that name
    Unreadable,    // the file cannot be read; detail says why
    NoPublicKey,   // the file holds no OpenPGP key
    SecretKey,     // the file holds a private key
    SeveralKeys,   // the file holds more than one key
    Expired,       // the key, or every key of it that encrypts, has expired
    Revoked,       // the key, or every key of it that encrypts, is revoked
    CannotEncrypt, // the key has no part that encrypts, or is disabled
    EngineFailed,  // GnuPG could not do it; detail says why
};

struct KeyInfo
{
    KeyProblem problem = KeyProblem::None;
    QString detail;      // the system's reason, for Unreadable and EngineFailed
    QString userId;      // the key's first user id
    QString fingerprint; // the primary key's fingerprint, upper-case hex
    QDateTime expired;   // when the key expired (Expired), if known

    // The last 16 hex digits of the fingerprint (the long key id).
    QString keyId() const { return fingerprint.right(16); }
};

// Reads the key in keyFile (ASCII-armoured or binary) and checks that it is
// one public key that can encrypt now.
KeyInfo ReadKey(const QString& keyFile);

// Encrypts the file at source to the key in keyFile (compressed, binary
// OpenPGP) into a new file at destination, which must not exist, created
// readable and writable by its owner only. The key is checked as ReadKey
// does first; the result says what stopped it, and when anything did no file
// is left at destination.
KeyInfo EncryptFile(const QString& keyFile, const QString& source, const QString& destination);

} // namespace OpenPgp
