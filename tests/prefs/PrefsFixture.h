// The program's windows over the English library in this process, with the settings kept below
// a company key of the tests' own, and every message box and help call recorded.
#pragma once
#include <gtest/gtest.h>
#include "TessarinApp.h"
#include "ModalDriver.h"
#include "resource.h"
#include <memory>
#include <string>
#include <vector>

class TestApp : public CTessarinApp {
public:
    TestApp() : CTessarinApp(NoStartMutex{}) {}
};

class PrefsTest : public ::testing::Test {
public:
    static constexpr const char* kCompany = "Tessarin Prefs Tests";

protected:
    void SetUp() override;
    void TearDown() override;

    // Values of the user's settings ("Preferences") and of the installation's ("Tessarin").
    static void SetPref(const char* name, const char* value);
    static void SetPref(const char* name, DWORD value);
    static std::string PrefString(const char* name);
    static DWORD PrefNumber(const char* name);
    static void SetMachineValue(const char* name, const char* value);
    // Stores a complete set in local mode with the hosted viewer.
    static void StoreLocalSet();
    // True when no value below the tests' keys holds the text.
    static bool NowhereStored(const char* text);

    static std::string TestsFolder();
    static std::string BinFolder();
    // The message ids shown so far.
    std::vector<UINT> Shown() const;

    std::unique_ptr<TestApp> app;
    std::vector<fw::MessageBoxCall> m_shown;
    std::vector<std::pair<UINT, DWORD_PTR>> m_help;
    // The answer to a message box by its id (the unattended answer otherwise).
    std::function<int(UINT)> m_answer;

private:
    HMODULE m_hLib = nullptr;
    HINSTANCE m_hOld = nullptr;
};
