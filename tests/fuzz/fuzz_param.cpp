// The parameter-file reader and writer on arbitrary file contents. Input: a
// printer name up to the first NUL (line breaks dropped: a queue name has
// none), then the file's bytes. What is read and written back must read the
// same again, with only line 18 changed by a new printer.
#include "fuzz_input.h"
#include "fuzz_scratch.h"
#include "documents/param_file.h"
#include "tolvane_error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    clearScratch();
    FuzzInput in(data, size);
    QString printer = in.text();
    printer.remove(u'\r').remove(u'\n');
    const QString path = fuzzScratch().filePath(ParamFileName);
    writeScratchFile(path, in.rest());

    const QStringList lines = readParamFile(path);
    writeParamFile(path, lines);
    FUZZ_CHECK(readParamFile(path) == lines);

    QStringList changed;
    try {
        changed = withPrinter(lines, printer, path);
    } catch (const TolvaneError& e) {
        FUZZ_CHECK(lines.size() <= ParamPrinterLine);
        FUZZ_CHECK(e.message().contains(path));
        return 0;
    }
    FUZZ_CHECK(changed.size() == lines.size());
    writeParamFile(path, changed);
    const QStringList reread = readParamFile(path);
    FUZZ_CHECK(reread == changed);
    FUZZ_CHECK(printerFromParam(reread, path) == printer);
    return 0;
}
