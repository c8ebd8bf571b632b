// The SMB credentials file: any bytes, in a file only its owner may read.
// What it gives must be what a second file written from it gives again, and
// never a user with blanks around it or a value that runs past its line.

#include "FuzzSupport.h"
#include "SmbCredentials.h"

#include <QFile>

using namespace quendrix;

namespace {

const fuzz::ScratchFolder& scratch()
{
    static const fuzz::ScratchFolder folder("credentials");
    return folder;
}

Result<SmbCredentials> loadBytes(const QByteArray& bytes)
{
    const QString path = scratch().filePath(QStringLiteral("credentials"));
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    FUZZ_CHECK(file.write(bytes) == bytes.size());
    file.close();
    return SmbCredentials::load(path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const Result<SmbCredentials> c = loadBytes(bytes);
    const QString& error = c.error();
    if (!c) {
        // Refused only for want of a user, and the reason names no value of the file.
        FUZZ_CHECK(error.endsWith(QLatin1String("it holds no username= line")));
        return 0;
    }
    FUZZ_CHECK(!c->isGuest());
    FUZZ_CHECK(c->user == c->user.trimmed() && c->domain == c->domain.trimmed());
    for (const QByteArray& value : {c->user, c->password, c->domain})
        FUZZ_CHECK(!value.contains('\n'));
    // Every value is one the file holds on a line of its own.
    FUZZ_CHECK(bytes.contains(c->user) && bytes.contains(c->password));

    // Written out again (as an administrator would, CR LF or LF), it reads the same.
    if (c->password.endsWith('\r'))
        return 0; // a CR before the break is part of the break, in any such file
    for (const char* brk : {"\n", "\r\n"}) {
        const QByteArray again = "username=" + c->user + brk + "password=" + c->password + brk +
                                 "domain=" + c->domain + brk;
        const Result<SmbCredentials> c2 = loadBytes(again);
        FUZZ_CHECK(c2 && c2->user == c->user && c2->password == c->password &&
                   c2->domain == c->domain);
    }
    return 0;
}
