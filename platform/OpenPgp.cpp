/*
 * Checks one public OpenPGP key held in a file and encrypts to it through GPGME. ReadKey and
 * EncryptFile both read the file with readFile before anything else. They then make a Session, a
 * fresh GPGME context whose engine home is a temporary directory, and have listKey list the bytes
 * and check judge the single key found. EncryptFile goes on to import the key into that session's
 * keyring, checks the keyring's view of it, and encrypts the source descriptor into a newly
 * created destination; a guard unlinks the destination unless every step through the final close
 * succeeded. Data and Key release their GPGME objects on every return path.
 */
#include "platform/OpenPgp.h"

#include "platform/PosixFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <fcntl.h>
#include <gpgme.h>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace OpenPgp {

namespace {

// Produces "source: description" from GPGME's two strings for an error, as the detail of
// EngineFailed.
QString errorText(gpgme_error_t err)
{
    return QString::fromUtf8(gpgme_strsource(err)) + QStringLiteral(": ") +
           QString::fromUtf8(gpgme_strerror(err));
}

// A KeyInfo with only problem and detail set; userId, fingerprint and expired stay empty.
KeyInfo failed(KeyProblem problem, const QString& detail = QString())
{
    KeyInfo info;
    info.problem = problem;
    info.detail = detail;
    return info;
}

// Owns one gpgme_data_t: out() gives GPGME the slot to fill, and the destructor releases whatever
// was put there. It cannot be copied, so the object is released exactly once.
class Data
{
public:
    Data() = default;
    ~Data()
    {
        if (m_data)
            gpgme_data_release(m_data);
    }
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;
    gpgme_data_t* out() { return &m_data; }
    gpgme_data_t get() const { return m_data; }

private:
    gpgme_data_t m_data = nullptr;
};

// Owns one reference to a gpgme_key_t and drops it on destruction. It can be moved so that listed
// keys can sit in a vector; the moved-from object is left null and releases nothing.
class Key
{
public:
    Key() = default;
    explicit Key(gpgme_key_t key) : m_key(key) {}
    ~Key()
    {
        if (m_key)
            gpgme_key_unref(m_key);
    }
    Key(Key&& other) noexcept : m_key(other.m_key) { other.m_key = nullptr; }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    gpgme_key_t* out() { return &m_key; }
    gpgme_key_t get() const { return m_key; }

private:
    gpgme_key_t m_key = nullptr;
};

// A GPGME context on a keyring of its own, in a temporary directory that is
// removed with it.
class Session
{
public:
    Session()
    {
        // The library's version check and locale setup run once per process, before the first
        // context is made; gpgme_check_version must precede other GPGME calls.
        static std::once_flag once;
        std::call_once(once, [] {
            gpgme_check_version(nullptr);
            gpgme_set_locale(nullptr, LC_CTYPE, std::setlocale(LC_CTYPE, nullptr));
        });
        // QTemporaryDir makes its directory when it is constructed. If that failed, every later
        // step is skipped and error() says why.
        if (!m_home.isValid()) {
            m_error =
                QCoreApplication::translate("OpenPgp", "cannot make a temporary directory: %1")
                    .arg(m_home.errorString());
            return;
        }
        // No key is ever looked up anywhere but in this keyring.
        QFile conf(m_home.filePath(QStringLiteral("gpg.conf")));
        if (!conf.open(QIODevice::WriteOnly) ||
            conf.write("no-autostart\nno-auto-key-retrieve\nauto-key-locate local\n") < 0) {
            m_error = conf.errorString();
            return;
        }
        conf.close();
        // On any early return m_ctx stays null, and readKey refuses the session by its non-empty
        // error before ctx() is ever used.
        if (const gpgme_error_t err = gpgme_engine_check_version(GPGME_PROTOCOL_OpenPGP)) {
            m_error = QCoreApplication::translate("OpenPgp", "GnuPG (gpg) is not available: %1")
                          .arg(errorText(err));
            return;
        }
        if (const gpgme_error_t err = gpgme_new(&m_ctx)) {
            m_error = errorText(err);
            return;
        }
        // The temporary directory becomes gpg's home, so gpg reads the gpg.conf written above and
        // uses a keyring of its own.
        const QByteArray home = QFile::encodeName(m_home.path());
        gpgme_error_t err = gpgme_set_protocol(m_ctx, GPGME_PROTOCOL_OpenPGP);
        if (!err)
            err =
                gpgme_ctx_set_engine_info(m_ctx, GPGME_PROTOCOL_OpenPGP, nullptr, home.constData());
        if (!err)
            err = gpgme_set_pinentry_mode(m_ctx, GPGME_PINENTRY_MODE_CANCEL);
        if (err)
            m_error = errorText(err);
        // These run even when an earlier setting failed, because m_ctx exists by now. Armor off
        // gives binary output, and offline mode keeps the engine off the network.
        gpgme_set_armor(m_ctx, 0);
        gpgme_set_offline(m_ctx, 1);
    }
    ~Session()
    {
        if (m_ctx)
            gpgme_release(m_ctx);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Why the session cannot be used; empty when it can.
    const QString& error() const { return m_error; }
    gpgme_ctx_t ctx() const { return m_ctx; }

private:
    // Declared before m_ctx, so it exists before the context points at it and is removed only
    // after ~Session has released the context.
    QTemporaryDir m_home; // owner-only
    gpgme_ctx_t m_ctx = nullptr;
    QString m_error;
};

// Whether a (sub)key can encrypt now.
bool encryptsNow(const _gpgme_subkey* subkey)
{
    // Needs can_encrypt and none of the four fault flags. A part that is only expired fails here,
    // but check's loop still counts it as an expired encrypting part.
    return subkey->can_encrypt && !subkey->revoked && !subkey->expired && !subkey->disabled &&
           !subkey->invalid;
}

QDateTime expiry(long expires)
{
    // An expiry of 0 or less gives a null QDateTime, which stands for "not known".
    return expires > 0 ? QDateTime::fromSecsSinceEpoch(expires) : QDateTime();
}

// Checks one key as listed: the problem that keeps it from encrypting, or
// None, with its user id and fingerprint.
KeyInfo check(gpgme_key_t key)
{
    // Tests run in a fixed order: secret, revoked, expired, disabled or invalid, then the parts. A
    // primary that is both revoked and expired therefore reports Revoked.
    KeyInfo info;
    if (key->uids && key->uids->uid)
        info.userId = QString::fromUtf8(key->uids->uid);
    // The primary subkey's fingerprint is preferred, with the key's own as a fallback.
    if (key->subkeys && key->subkeys->fpr)
        info.fingerprint = QString::fromLatin1(key->subkeys->fpr).toUpper();
    else if (key->fpr)
        info.fingerprint = QString::fromLatin1(key->fpr).toUpper();
    // A secret key is refused before any other test, so EncryptFile never imports one.
    if (key->secret) {
        info.problem = KeyProblem::SecretKey;
        return info;
    }
    const _gpgme_subkey* primary = key->subkeys;
    if (key->revoked || (primary && primary->revoked)) {
        info.problem = KeyProblem::Revoked;
        return info;
    }
    if (key->expired || (primary && primary->expired)) {
        info.problem = KeyProblem::Expired;
        info.expired = primary ? expiry(primary->expires) : QDateTime();
        return info;
    }
    if (key->disabled || key->invalid) {
        info.problem = KeyProblem::CannotEncrypt;
        return info;
    }
    // The key can encrypt when one of its parts can; otherwise the reason
    // that its encrypting parts give.
    const _gpgme_subkey* expiredPart = nullptr;
    bool revokedPart = false;
    // The first part that can encrypt now returns at once with problem None.
    for (const _gpgme_subkey* subkey = key->subkeys; subkey; subkey = subkey->next) {
        if (encryptsNow(subkey))
            return info;
        // Parts never made to encrypt play no part in this loop.
        if (!subkey->can_encrypt)
            continue;
        // An expired part outranks a revoked one below. With one revoked and one expired
        // encrypting part, the result is Expired with the expired part's date.
        if (subkey->revoked)
            revokedPart = true;
        else if (subkey->expired)
            expiredPart = subkey;
    }
    // A part that was made to encrypt but has lapsed still says
    // can_encrypt; one that gpg has already set aside may not.
    if (expiredPart) {
        info.problem = KeyProblem::Expired;
        info.expired = expiry(expiredPart->expires);
    } else if (revokedPart) {
        info.problem = KeyProblem::Revoked;
    } else {
        // This is reached when no part still claims can_encrypt, and only non-primary parts count
        // here. The first expired one decides and stops the loop; a revoked one sets Revoked but
        // the loop goes on. Example: primary, S1 revoked, S2 expired gives Revoked at S1, then
        // Expired at S2. With neither kind of part, the result is CannotEncrypt.
        bool lapsed = false;
        for (const _gpgme_subkey* subkey = key->subkeys; subkey; subkey = subkey->next) {
            if (subkey != primary && subkey->expired) {
                info.problem = KeyProblem::Expired;
                info.expired = expiry(subkey->expires);
                lapsed = true;
                break;
            }
            if (subkey != primary && subkey->revoked) {
                info.problem = KeyProblem::Revoked;
                lapsed = true;
            }
        }
        if (!lapsed)
            info.problem = KeyProblem::CannotEncrypt;
    }
    return info;
}

// The bytes of the key file, or the problem that keeps them from being read.
KeyInfo readFile(const QString& keyFile, QByteArray& bytes)
{
    const QFileInfo file(keyFile);
    // A dangling symbolic link is not taken as Missing here; it goes on to the checks below.
    if (keyFile.isEmpty() || (!file.exists() && !file.isSymLink()))
        return failed(KeyProblem::Missing);
    if (file.isDir())
        return failed(KeyProblem::Unreadable,
                      QCoreApplication::translate("OpenPgp", "it is a directory"));
    // A pipe or a device would never end, or never begin.
    if (!file.isFile())
        return failed(KeyProblem::Unreadable,
                      QCoreApplication::translate("OpenPgp", "it is not a regular file"));
    // O_NONBLOCK keeps the open from waiting if the name now refers to a FIFO after the checks
    // above. O_CLOEXEC keeps the descriptor out of child processes.
    const int fd =
        ::open(QFile::encodeName(keyFile).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        // ENOENT here means the file went away between the checks and the open.
        return failed(err == ENOENT ? KeyProblem::Missing : KeyProblem::Unreadable,
                      QString::fromLocal8Bit(std::strerror(err)));
    }
    // The Fd closes the descriptor, and QFile is told not to, so it is closed once.
    PosixFile::Fd owned(fd);
    QFile in;
    if (!in.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return failed(KeyProblem::Unreadable, in.errorString());
    // A key file is a few kilobytes; anything far larger is not one.
    bytes = in.read(4 * 1024 * 1024 + 1);
    if (in.error() != QFileDevice::NoError)
        return failed(KeyProblem::Unreadable, in.errorString());
    // Reading 4 MiB + 1 bytes separates a file of exactly 4 MiB, which is accepted, from a larger
    // one, which is refused like an empty file.
    if (bytes.isEmpty() || bytes.size() > 4 * 1024 * 1024)
        return failed(KeyProblem::NoPublicKey);
    // A default KeyInfo has problem None, which tells the callers to go on.
    return {};
}

// Lists the keys in bytes without importing them.
KeyInfo listKey(const Session& session, const QByteArray& bytes, std::vector<Key>& keys)
{
    Data data;
    if (const gpgme_error_t err =
            gpgme_data_new_from_mem(data.out(), bytes.constData(), size_t(bytes.size()), 0))
        return failed(KeyProblem::EngineFailed, errorText(err));
    // Local mode lists from the given data only, with no outside key source asked.
    gpgme_set_keylist_mode(session.ctx(), GPGME_KEYLIST_MODE_LOCAL);
    gpgme_error_t err = gpgme_op_keylist_from_data_start(session.ctx(), data.get(), 0);
    if (err) {
        // Data that is not OpenPGP at all is refused here by some versions.
        if (gpgme_err_code(err) == GPG_ERR_NO_DATA || gpgme_err_code(err) == GPG_ERR_INV_DATA)
            return failed(KeyProblem::NoPublicKey);
        return failed(KeyProblem::EngineFailed, errorText(err));
    }
    // Every key in the data is taken until an error ends the list; GPG_ERR_EOF is the normal end.
    for (;;) {
        Key key;
        err = gpgme_op_keylist_next(session.ctx(), key.out());
        if (err)
            break;
        keys.push_back(std::move(key));
    }
    // The listing is ended before any return, so the context is free for the import that follows
    // in EncryptFile.
    gpgme_op_keylist_end(session.ctx());
    // A non-EOF error fails the call only when no key was listed. Once a key is listed, the error
    // is ignored and the count decides.
    if (gpgme_err_code(err) != GPG_ERR_EOF && keys.empty()) {
        const gpg_err_code_t code = gpgme_err_code(err);
        if (code == GPG_ERR_NO_DATA || code == GPG_ERR_INV_DATA || code == GPG_ERR_NO_PUBKEY ||
            code == GPG_ERR_INV_PACKET || code == GPG_ERR_UNKNOWN_PACKET)
            return failed(KeyProblem::NoPublicKey);
        return failed(KeyProblem::EngineFailed, errorText(err));
    }
    if (keys.empty())
        return failed(KeyProblem::NoPublicKey);
    // Several keys are refused even when one of them could encrypt.
    if (keys.size() > 1)
        return failed(KeyProblem::SeveralKeys);
    return check(keys.front().get());
}

KeyInfo readKey(const Session& session, const QByteArray& bytes)
{
    // A session that failed to set up is reported before any GPGME call is made on it.
    if (!session.error().isEmpty())
        return failed(KeyProblem::EngineFailed, session.error());
    std::vector<Key> keys;
    return listKey(session, bytes, keys);
}

} // namespace

KeyInfo ReadKey(const QString& keyFile)
{
    QByteArray bytes;
    // The file is read before a session is made: a missing file needs no gpg.
    KeyInfo info = readFile(keyFile, bytes);
    if (info.problem != KeyProblem::None)
        return info;
    const Session session;
    return readKey(session, bytes);
}

KeyInfo EncryptFile(const QString& keyFile, const QString& source, const QString& destination)
{
    QByteArray bytes;
    KeyInfo info = readFile(keyFile, bytes);
    if (info.problem != KeyProblem::None)
        return info;
    const Session session;
    info = readKey(session, bytes);
    if (info.problem != KeyProblem::None)
        return info;

    // The key is one public key (a private one was refused above, so no
    // agent is asked for anything): into the session's own keyring with it.
    Data keyData;
    // The key is imported only into the session's temporary keyring, which goes with the session.
    gpgme_error_t err =
        gpgme_data_new_from_mem(keyData.out(), bytes.constData(), size_t(bytes.size()), 0);
    if (!err)
        err = gpgme_op_import(session.ctx(), keyData.get());
    Key key;
    if (!err)
        err = gpgme_get_key(session.ctx(), info.fingerprint.toLatin1().constData(), key.out(), 0);
    if (err)
        return failed(KeyProblem::EngineFailed, errorText(err));
    // The keyring's own view of the key decides, as the encryption will.
    KeyInfo imported = check(key.get());
    if (imported.problem != KeyProblem::None)
        return imported;

    // The source is opened before the destination is created, so a missing source leaves no file
    // behind.
    PosixFile::Fd in(::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC));
    if (!in.isOpen())
        return failed(KeyProblem::EngineFailed,
                      source + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
    const QByteArray target = QFile::encodeName(destination);
    // O_EXCL refuses an existing destination, and O_NOFOLLOW refuses a symbolic link as its last
    // part. S_IRUSR | S_IWUSR gives the owner-only mode the new file is promised.
    PosixFile::Fd out(::open(target.constData(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                             S_IRUSR | S_IWUSR));
    if (!out.isOpen())
        return failed(KeyProblem::EngineFailed, destination + QStringLiteral(": ") +
                                                    QString::fromLocal8Bit(std::strerror(errno)));
    bool done = false;
    // Declared after out, so on return it is destroyed before out closes the descriptor. It
    // unlinks the name whenever done is still false, including after a failed flush or close.
    struct RemoveUnlessDone
    {
        const QByteArray& path;
        const bool& done;
        ~RemoveUnlessDone()
        {
            if (!done)
                ::unlink(path.constData());
        }
    } removeUnlessDone{target, done};

    Data plain;
    Data cipher;
    // Both data objects read and write through the descriptors without owning them; in and out
    // still close them.
    err = gpgme_data_new_from_fd(plain.out(), in.get());
    if (!err)
        err = gpgme_data_new_from_fd(cipher.out(), out.get());
    // The source's base name is stored as the file name inside the encrypted message.
    if (!err)
        gpgme_data_set_file_name(plain.get(), QFileInfo(source).fileName().toUtf8().constData());
    // GPGME takes a null-terminated array of recipients.
    gpgme_key_t recipients[] = {key.get(), nullptr};
    // ALWAYS_TRUST is needed because the fresh keyring holds no trust for the imported key.
    if (!err)
        err = gpgme_op_encrypt(session.ctx(), recipients, GPGME_ENCRYPT_ALWAYS_TRUST, plain.get(),
                               cipher.get());
    if (!err) {
        const gpgme_encrypt_result_t result = gpgme_op_encrypt_result(session.ctx());
        // Encryption can return success while rejecting the recipient. The first rejection's
        // reason, or a generic unusable-key error, becomes the failure.
        if (result && result->invalid_recipients)
            err = result->invalid_recipients->reason ? result->invalid_recipients->reason
                                                     : gpgme_error(GPG_ERR_UNUSABLE_PUBKEY);
    }
    if (err)
        return failed(KeyProblem::EngineFailed, errorText(err));
    // The ciphertext is flushed to the device before the file is declared done.
    if (const int syncErr = PosixFile::SyncFile(out.get()))
        return failed(KeyProblem::EngineFailed, destination + QStringLiteral(": ") +
                                                    QString::fromLocal8Bit(std::strerror(syncErr)));
    // release() hands the descriptor to this close, so a failure is reported here and not merely
    // logged by Fd.
    if (::close(out.release()) != 0)
        return failed(KeyProblem::EngineFailed, destination + QStringLiteral(": ") +
                                                    QString::fromLocal8Bit(std::strerror(errno)));
    // From here the guard keeps the file.
    done = true;
    // The keyring's view of the key is returned, with problem None.
    return imported;
}

} // namespace OpenPgp
