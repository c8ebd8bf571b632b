// Runs saved inputs through a fuzz entry point without the fuzzer: every file
// named, and every file in every folder named (a folder that does not exist
// holds nothing yet). A broken property aborts; no input at all fails.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {
bool replay(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return false;
    }
    const QByteArray bytes = file.readAll();
    std::fprintf(stderr, "replaying %s (%lld bytes)\n", qPrintable(path),
                 static_cast<long long>(bytes.size()));
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                           std::size_t(bytes.size()));
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    int replayed = 0;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QFile::decodeName(argv[i]);
        if (QFileInfo(arg).isDir()) {
            const QDir dir(arg);
            for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
                if (!replay(dir.filePath(name)))
                    return 1;
                ++replayed;
            }
        } else if (QFileInfo::exists(arg)) {
            if (!replay(arg))
                return 1;
            ++replayed;
        } else {
            std::fprintf(stderr, "%s does not exist: nothing from it\n", argv[i]);
        }
    }
    std::fprintf(stderr, "%d inputs replayed\n", replayed);
    // A corpus that went missing must not pass as a clean replay.
    return replayed > 0 ? 0 : 1;
}
