// Fuzz target for the settings file reader, on the file's contents: keys
// looked up by names the input gives, then one of them stored (as a write
// stores it) and everything read again. The stored key reads back as its
// value, blanks trimmed and cut to the longest value; no other key changes;
// and the result is a file whose keys can be read.

#include "FuzzCheck.h"
#include "settings/IniFile.h"

#include <fuzzer/FuzzedDataProvider.h>

using namespace orvel;

namespace {

// Section and key names as the program uses them: letters, digits and
// underscores, compared without regard to case.
QByteArray name(FuzzedDataProvider &provider)
{
    static const char letters[] = "aAbBkK_09";
    QByteArray n;
    const size_t length = provider.ConsumeIntegralInRange<size_t>(1, 3);
    for (size_t i = 0; i < length; ++i)
        n += letters[provider.ConsumeIntegralInRange<size_t>(0, sizeof letters - 2)];
    return n;
}

QByteArray trimmedBlanks(QByteArray s)
{
    while (!s.isEmpty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove(0, 1);
    while (!s.isEmpty() && (s.back() == ' ' || s.back() == '\t'))
        s.chop(1);
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider provider(data, size);
    struct Key
    {
        QByteArray section, key;
    };
    std::vector<Key> keys;
    for (int i = 0; i < 4; ++i)
        keys.push_back({name(provider), name(provider)});
    QByteArray value = QByteArray::fromStdString(provider.ConsumeRandomLengthString(300));
    value.replace('\r', ' ').replace('\n', ' ');
    const QByteArray contents = QByteArray::fromStdString(provider.ConsumeRemainingBytesAsString());

    std::vector<IniFile::Lookup> before;
    for (const Key &k : keys) {
        const IniFile::Lookup found = IniFile::LookupIn(contents, k.section, k.key);
        FUZZ_CHECK(!found.value || found.value->size() <= IniFile::MaxValueLength);
        FUZZ_CHECK(!found.cut || (found.value && found.value->size() == IniFile::MaxValueLength));
        FUZZ_CHECK(found.fileProblem.isEmpty() || !found.value);
        before.push_back(found);
    }
    if (!IniFile::ContentsProblem(contents).isEmpty())
        return 0; // such a file is never written over

    const Key &stored = keys.front();
    const QByteArray after = IniFile::WriteInto(contents, stored.section, stored.key, value);
    FUZZ_CHECK(IniFile::ContentsProblem(after).isEmpty());
    const IniFile::Lookup back = IniFile::LookupIn(after, stored.section, stored.key);
    const QByteArray expected = trimmedBlanks(value);
    FUZZ_CHECK(back.value == expected.left(IniFile::MaxValueLength));
    FUZZ_CHECK(back.cut == (expected.size() > IniFile::MaxValueLength));
    for (size_t i = 1; i < keys.size(); ++i) {
        if (keys[i].section.compare(stored.section, Qt::CaseInsensitive) == 0 &&
            keys[i].key.compare(stored.key, Qt::CaseInsensitive) == 0)
            continue;
        const IniFile::Lookup again = IniFile::LookupIn(after, keys[i].section, keys[i].key);
        FUZZ_CHECK(again.value == before[i].value && again.cut == before[i].cut);
    }
    // Storing the same value again changes nothing.
    FUZZ_CHECK(IniFile::WriteInto(after, stored.section, stored.key, value) == after);
    return 0;
}
