// Runs a fuzz target over files and folders of inputs, the way the fuzzer replays them: the
// empty input first, then one call per file, in name order. Used where the target is built
// without the fuzzer.

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

// The input being replayed, named when a broken rule aborts the run.
char currentInput[4096];

void nameInput(int)
{
    const char text[] = "while replaying ";
    [[maybe_unused]] auto written = write(STDERR_FILENO, text, sizeof text - 1);
    written = write(STDERR_FILENO, currentInput, strlen(currentInput));
    written = write(STDERR_FILENO, "\n", 1);
    std::signal(SIGABRT, SIG_DFL);
    std::raise(SIGABRT);
}

// The fuzzer's first input, which no corpus file holds.
void replayEmpty()
{
    std::snprintf(currentInput, sizeof currentInput, "the empty input");
    static const uint8_t none = 0;
    LLVMFuzzerTestOneInput(&none, 0);
}

bool replay(const QString &path)
{
    std::snprintf(currentInput, sizeof currentInput, "%s", qPrintable(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return false;
    }
    const QByteArray bytes = file.readAll();
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.constData()),
                           size_t(bytes.size()));
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    std::signal(SIGABRT, nameInput);
    replayEmpty();
    int inputs = 0;
    for (int i = 1; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        QStringList files;
        if (QFileInfo(path).isDir()) {
            const QDir dir(path);
            for (const QString &name : dir.entryList(QDir::Files, QDir::Name))
                files.append(dir.filePath(name));
        } else {
            files.append(path);
        }
        for (const QString &file : files) {
            if (!replay(file))
                return 1;
            ++inputs;
        }
    }
    std::printf("replayed the empty input and %d inputs\n", inputs);
    return inputs > 0 ? 0 : 1;
}
