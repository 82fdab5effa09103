// A PostScript printer of the test's own that prints into a file, for the tests that print
// through the system's spooler: the system's PostScript driver with a small printer description
// of ours, added to the Wine session of the test (the test runs in a session of its own) and
// made the default printer, so that the print dialog offers it.
#pragma once
#include <windows.h>
#include <winspool.h>
#include <string>
#include "TestFiles.h"

namespace testprinter {

const char kPrinter[] = "Tessarin Test Printer";

// An A4 page at 300 dots per inch.
const char kDescription[] =
    "*PPD-Adobe: \"4.3\"\n"
    "*FormatVersion: \"4.3\"\n"
    "*FileVersion: \"1.0\"\n"
    "*LanguageVersion: English\n"
    "*LanguageEncoding: ISOLatin1\n"
    "*PCFileName: \"TESSTEST.PPD\"\n"
    "*Manufacturer: \"Tessarin\"\n"
    "*Product: \"(Test Printer)\"\n"
    "*ModelName: \"Tessarin Test Printer\"\n"
    "*ShortNickName: \"Tessarin Test Printer\"\n"
    "*NickName: \"Tessarin Test Printer\"\n"
    "*PSVersion: \"(3010.000) 0\"\n"
    "*LanguageLevel: \"3\"\n"
    "*ColorDevice: False\n"
    "*DefaultColorSpace: Gray\n"
    "*TTRasterizer: Type42\n"
    "*DefaultResolution: 300dpi\n"
    "*OpenUI *PageSize: PickOne\n"
    "*OrderDependency: 10 AnySetup *PageSize\n"
    "*DefaultPageSize: A4\n"
    "*PageSize A4/A4: \"<</PageSize[595 842]/ImagingBBox null>>setpagedevice\"\n"
    "*CloseUI: *PageSize\n"
    "*DefaultImageableArea: A4\n"
    "*ImageableArea A4/A4: \"18 18 577 824\"\n"
    "*DefaultPaperDimension: A4\n"
    "*PaperDimension A4/A4: \"595 842\"\n"
    "*DefaultFont: Courier\n"
    "*Font Courier: Standard \"(002.004S)\" Standard ROM\n";

// Adds the printer (once per session), printing into the file OUTPUT, and makes it the default;
// an empty text when it is ready, else what failed.
inline std::string Install(const std::string& output) {
    char dir[MAX_PATH];
    DWORD size = 0;
    if (!GetPrinterDriverDirectoryA(nullptr, nullptr, 1, reinterpret_cast<BYTE*>(dir), sizeof dir, &size))
        return "no driver folder";
    // The driver's files are looked for in the driver folder.
    std::string description = std::string(dir) + "\\tesstest.ppd";
    if (!testfiles::WriteFileBytes(description, kDescription)) return "cannot write " + description;
    char system[MAX_PATH];
    GetSystemDirectoryA(system, MAX_PATH);
    std::string driverFile = std::string(system) + "\\wineps.drv";
    DRIVER_INFO_3A driver{};
    driver.cVersion = 3;
    driver.pName = const_cast<char*>(kPrinter);
    driver.pDriverPath = &driverFile[0];
    driver.pDataFile = &description[0];
    driver.pConfigFile = &driverFile[0];
    if (!AddPrinterDriverExA(nullptr, 3, reinterpret_cast<BYTE*>(&driver), APD_COPY_NEW_FILES))
        return "AddPrinterDriverEx failed: " + std::to_string(GetLastError());
    HANDLE h = nullptr;
    if (OpenPrinterA(const_cast<char*>(kPrinter), &h, nullptr)) {
        ClosePrinter(h);
    } else {
        PRINTER_INFO_2A printer{};
        printer.pPrinterName = const_cast<char*>(kPrinter);
        printer.pPortName = const_cast<char*>(output.c_str());
        printer.pDriverName = const_cast<char*>(kPrinter);
        printer.pPrintProcessor = const_cast<char*>("winprint");
        printer.pDatatype = const_cast<char*>("RAW");
        h = AddPrinterA(nullptr, 2, reinterpret_cast<BYTE*>(&printer));
        if (!h) return "AddPrinter failed: " + std::to_string(GetLastError());
        ClosePrinter(h);
    }
    if (!SetDefaultPrinterA(kPrinter)) return "SetDefaultPrinter failed";
    return std::string();
}

// A device context of the printer, as the print dialog returns one.
inline HDC OpenDC() { return CreateDCA(nullptr, kPrinter, nullptr, nullptr); }

// The pages of a PostScript file the printer wrote (its page comments).
inline int PagesIn(const std::string& file) {
    std::string bytes = testfiles::ReadFileBytes(file);
    int pages = 0;
    for (size_t at = bytes.find("%%Page: "); at != std::string::npos; at = bytes.find("%%Page: ", at + 1)) ++pages;
    return pages;
}

} // namespace testprinter
