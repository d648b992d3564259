#include "base/Secrets.h"

#include <cstring>

#include <sys/prctl.h>
#include <sys/resource.h>

namespace orvel {

namespace {

// A plain memset on storage that is about to be released may be dropped by
// the compiler; explicit_bzero is kept.
void zero(void *data, size_t size)
{
    if (size > 0)
        ::explicit_bzero(data, size);
}

} // namespace

void WipeSecret(QByteArray &bytes)
{
    if (!bytes.isDetached()) {
        bytes = QByteArray();
        return;
    }
    zero(bytes.data(), size_t(bytes.size()));
    bytes.resize(0);
}

void WipeSecret(QString &text)
{
    if (!text.isDetached()) {
        text = QString();
        return;
    }
    zero(text.data(), size_t(text.size()) * sizeof(QChar));
    text.resize(0);
}

void WipeSecret(std::string &text)
{
    // The whole capacity, in case the text was longer before; growing within
    // it never moves the text.
    text.resize(text.capacity());
    zero(text.data(), text.size());
    text.clear();
}

bool KeepSecretsOutOfCoreDumps()
{
    const bool notDumpable = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
    rlimit core{};
    bool noCore = ::getrlimit(RLIMIT_CORE, &core) == 0;
    if (noCore) {
        core.rlim_cur = 0;
        noCore = ::setrlimit(RLIMIT_CORE, &core) == 0;
    }
    return notDumpable && noCore;
}

} // namespace orvel
