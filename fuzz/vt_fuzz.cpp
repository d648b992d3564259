// Fuzz target for the character screen: escape sequences read and performed
// (VtEscapeLength) and plain text written at the cursor, in the order and
// pieces the input gives. Only rows 2..8 are ever written, a row never
// shrinks below the screen's width, and it grows only by text written to it.

#include "FuzzCheck.h"
#include "hml/ScreenChanges.h"
#include "hml/ScreenModel.h"
#include "hml/VtScreen.h"

#include <fuzzer/FuzzedDataProvider.h>

using namespace orvel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider provider(data, size);
    ScreenChanges changes;
    ScreenModel model;
    VtScreen screen(changes, model);
    screen.VtClearRows();
    const QByteArray blank(VtScreen::Width, ' ');
    qsizetype written = 0;
    while (provider.remaining_bytes() > 0) {
        const uint8_t op = provider.ConsumeIntegral<uint8_t>();
        const QByteArray bytes = QByteArray::fromStdString(provider.ConsumeBytesAsString(op >> 1));
        if (op & 1) {
            const quint8 length = screen.VtEscapeLength(bytes);
            FUZZ_CHECK(length <= std::min<qsizetype>(7, bytes.size()));
            FUZZ_CHECK(length == 0 || length >= 2);
            // Seven characters are enough to know: a body that long is
            // performed or dropped, never waits for more.
            FUZZ_CHECK(length > 0 || bytes.size() < 7);
        } else {
            const int row = screen.cursorRow();
            const QByteArray before = screen.row(row >= 1 && row <= VtScreen::Rows ? row : 1);
            screen.VtWriteText(bytes);
            written += bytes.size();
            if (row < 2 || row > 8)
                FUZZ_CHECK(row < 1 || row > VtScreen::Rows || screen.row(row) == before);
        }
        for (int r = 1; r <= VtScreen::Rows; ++r) {
            const QByteArray &text = screen.row(r);
            FUZZ_CHECK(text.size() >= VtScreen::Width && text.size() <= VtScreen::Width + written);
            if (r < 2 || r > 8)
                FUZZ_CHECK(text == blank);
            FUZZ_CHECK(screen.VtTakeRow(r) == text.mid(1) && screen.isShown(r));
        }
    }
    return 0;
}
