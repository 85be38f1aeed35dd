#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A GnuPG home of the test's own, standing for the office: it makes keys the
// way the office is told to (gpg --quick-gen-key), exports them for the site,
// and decrypts what the site sent. Nothing touches the user's own keyring;
// the agent that key making starts is stopped when the object goes.
class OfficeKeys
{
public:
    OfficeKeys();
    ~OfficeKeys();
    OfficeKeys(const OfficeKeys&) = delete;
    OfficeKeys& operator=(const OfficeKeys&) = delete;

    // Makes a key without a passphrase (ed25519 to sign, cv25519 to
    // encrypt) and returns its fingerprint; expire as gpg takes it ("never",
    // "2020-06-01"), fakedTime ("20200101T000000") makes it in the past.
    // Fails the test (QFAIL-style, through the returned empty text) when gpg fails.
    QString makeKey(const QString& userId, const QString& expire = QStringLiteral("never"),
                    const QString& fakedTime = QString());

    // Writes the public (or the secret) key to path, armoured or binary.
    bool exportPublic(const QString& fingerprint, const QString& path, bool armor = true);
    bool exportSecret(const QString& fingerprint, const QString& path);

    // Revokes the key in this home (as with its revocation certificate).
    bool revoke(const QString& fingerprint);

    // gpg --decrypt of the file; ok says whether gpg succeeded.
    QByteArray decrypt(const QString& path, bool* ok);

    // Stops the agent that making keys started (the destructor does too).
    void stopAgent();

    // The output of the last gpg that failed, for the test's message.
    QString lastError() const { return m_lastError; }

private:
    bool gpg(const QStringList& arguments, QByteArray* output = nullptr,
             const QByteArray& input = QByteArray());

    QTemporaryDir m_home;
    QString m_lastError;
};

// The office's key files as a site may be given them, made once per test
// program (KeyFiles()): office.asc and office.gpg (the public key, armoured
// and binary, user id "ZVK Office <office@zvk.invalid>"), office-secret.asc
// (its private key), old.asc (a key that expired on 2020-06-01),
// revoked.asc (a revoked key), garbage.asc (text that is no key).
struct OfficeKeyFiles
{
    OfficeKeys office;
    QTemporaryDir dir;
    QString fingerprint; // of the office's good key
    bool ok = false;

    QString path(const QString& name) const { return dir.filePath(name); }
};
OfficeKeyFiles& KeyFiles();
