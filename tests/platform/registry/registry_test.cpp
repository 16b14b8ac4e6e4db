/*
 * Tests of the registry API, run against a file that TempRegistry points the registry at through
 * QUELIX_REGISTRY for each test. The fixture tests cover case-insensitive keys and values, handle
 * lifetime, sorted enumeration, deletion rules and size and path limits, all under
 * HKEY_CLASSES_ROOT. The file tests cover where the file is made, that reads alone create nothing,
 * that no side files remain after a process, that a corrupt file is reported and left unchanged,
 * and, using fork, that a reader in one process sees only whole writes from another.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "registry/registry.h"
#include "temp_registry.h"

namespace {

class RegistryTest : public ::testing::Test {
protected:
    // Built before each test and destroyed after it, so every test starts on a fresh, empty
    // registry file.
    TempRegistry reg_;

    // A failed create is reported through EXPECT, not ASSERT, so the test goes on and the caller
    // gets back whatever h then holds.
    static HKEY Create(const char* path, DWORD* disposition = nullptr) {
        HKEY h = nullptr;
        EXPECT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, disposition),
                  ERROR_SUCCESS);
        return h;
    }
    // The size counts the terminating NUL: "Apartment" has 9 characters, so 10 bytes are stored,
    // which is the size read back later.
    static LONG SetText(HKEY h, const char* name, const std::string& v) {
        return RegSetValueExA(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()), (DWORD)v.size() + 1);
    }
};

TEST_F(RegistryTest, KeysAndValuesRoundTripWithoutCase) {
    DWORD disp = 0;
    HKEY h = Create("CLSID\\{X}\\InprocServer32", &disp);
    EXPECT_EQ(disp, (DWORD)REG_CREATED_NEW_KEY);
    ASSERT_EQ(SetText(h, nullptr, "/lib/x.so"), ERROR_SUCCESS);
    ASSERT_EQ(SetText(h, "ThreadingModel", "Apartment"), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(h), ERROR_SUCCESS);
    // A closed handle stops working: a second close, like the write after it, is refused as an
    // invalid handle.
    EXPECT_EQ(RegCloseKey(h), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegSetValueExA(h, "x", 0, REG_SZ, nullptr, 0), ERROR_INVALID_HANDLE);

    // The same path in a different case opens the key made above instead of making a new one.
    h = Create("clsid\\{x}\\inprocserver32", &disp);
    EXPECT_EQ(disp, (DWORD)REG_OPENED_EXISTING_KEY);
    RegCloseKey(h);

    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID\\{X}\\InprocServer32", 0, KEY_READ, &h), ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    // With a null data pointer only the type and the needed size are returned.
    ASSERT_EQ(RegQueryValueExA(h, "threadingmodel", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, (DWORD)REG_SZ);
    EXPECT_EQ(size, 10u);  // "Apartment" and its NUL
    char small[4];
    // Four bytes cannot hold the 10 needed, so the call fails with ERROR_MORE_DATA and writes the
    // needed size back into size.
    size = sizeof small;
    EXPECT_EQ(RegQueryValueExA(h, "ThreadingModel", nullptr, &type, reinterpret_cast<BYTE*>(small), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 10u);
    char buf[32];
    size = sizeof buf;
    // The empty name reads the default value, which was stored with a null name, so both spellings
    // reach the same value.
    ASSERT_EQ(RegQueryValueExA(h, "", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size), ERROR_SUCCESS);
    EXPECT_STREQ(buf, "/lib/x.so");
    EXPECT_EQ(RegQueryValueExA(h, "Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(h);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID\\{Y}", 0, KEY_READ, &h), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, EnumerationAndDeletion) {
    // The keys are made out of order and T itself only as part of the nested paths, so both the
    // implicit parent and the sorting get tested.
    RegCloseKey(Create("T\\b\\deep"));
    RegCloseKey(Create("T\\a"));
    RegCloseKey(Create("T\\c"));
    HKEY t = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "T", 0, KEY_READ, &t), ERROR_SUCCESS);
    std::vector<std::string> names;
    char name[8];
    DWORD n = sizeof name;
    // The comma expression resets n to the buffer size before each call, since each successful
    // call overwrites it with the name's length; the loop ends at the first result that is not
    // success.
    for (DWORD i = 0; (n = sizeof name, RegEnumKeyExA(t, i, name, &n, nullptr, nullptr, nullptr, nullptr)) == ERROR_SUCCESS; ++i) {
        EXPECT_EQ(n, strlen(name));
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));
    // A buffer of 1 leaves no room for "a" and its NUL, so the enumeration reports
    // ERROR_MORE_DATA.
    n = 1;
    EXPECT_EQ(RegEnumKeyExA(t, 0, name, &n, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

    EXPECT_EQ(RegDeleteKeyA(t, "b"), ERROR_ACCESS_DENIED);  // it has a subkey
    EXPECT_EQ(RegDeleteKeyA(t, "a"), ERROR_SUCCESS);
    // RegDeleteTreeA removes b together with its child deep, which RegDeleteKeyA refused.
    EXPECT_EQ(RegDeleteTreeA(t, "b"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(t, "b"), ERROR_FILE_NOT_FOUND);
    n = sizeof name;
    ASSERT_EQ(RegEnumKeyExA(t, 0, name, &n, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_STREQ(name, "c");
    n = sizeof name;
    EXPECT_EQ(RegEnumKeyExA(t, 1, name, &n, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    // A handle whose key was deleted underneath it writes nothing.
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "T");
    // t is still open but its key is gone, so the write fails with ERROR_BADKEY.
    EXPECT_EQ(SetText(t, "v", "x"), ERROR_BADKEY);
    RegCloseKey(t);
}

TEST_F(RegistryTest, LimitsAreRefusedWithoutWriting) {
    HKEY h = nullptr;
    // A 255-character name is accepted and 256 is refused; an empty component between two
    // backslashes and a leading backslash are both bad keys.
    struct Case {
        std::string path;
        LONG expected;
    } cases[] = {
        {std::string(255, 'k'), ERROR_SUCCESS},
        {std::string(256, 'k'), ERROR_INVALID_PARAMETER},
        {"a\\\\b", ERROR_BADKEY},
        {"\\a", ERROR_BADKEY},
    };
    std::string deep;
    // Each of the 12 components is 200 characters, under the per-name limit, so the refusal of
    // deep comes from the path as a whole.
    for (int i = 0; i < 12; ++i) deep += std::string(200, 'd') + "\\";
    for (const Case& c : cases) {
        EXPECT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, c.path.c_str(), 0, nullptr, 0, 0, nullptr, &h, nullptr), c.expected)
            << c.path.size();
        if (h) RegCloseKey(h);
        // h is reset after each case, so a refused case leaves nothing behind to close a second
        // time.
        h = nullptr;
    }
    EXPECT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, deep.c_str(), 0, nullptr, 0, 0, nullptr, &h, nullptr),
              ERROR_INVALID_PARAMETER);
    // The first component of deep does not exist, which shows that the refused create wrote
    // nothing at all.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, std::string(200, 'd').c_str(), 0, 0, &h), ERROR_FILE_NOT_FOUND);

    h = Create("V");
    // One byte over QUELIX_REG_MAX_VALUE_SIZE.
    std::string big(QUELIX_REG_MAX_VALUE_SIZE + 1, 'x');
    EXPECT_EQ(RegSetValueExA(h, "big", 0, REG_BINARY, reinterpret_cast<const BYTE*>(big.data()), (DWORD)big.size()),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValueExA(h, std::string(QUELIX_REG_MAX_VALUE_NAME + 1, 'n').c_str(), 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(""), 1),
              ERROR_INVALID_PARAMETER);
    // A null data pointer with a nonzero size is refused.
    EXPECT_EQ(RegSetValueExA(h, "null", 0, REG_SZ, nullptr, 5), ERROR_INVALID_PARAMETER);
    DWORD size = 0;
    // None of the refused writes stored anything under "big".
    EXPECT_EQ(RegQueryValueExA(h, "big", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(h);
}

TEST(RegistryFileTest, MissingFileIsCreatedUnderTheConfigFolder) {
    TempRegistry temp;
    // With QUELIX_REGISTRY unset, the path falls back to XDG_CONFIG_HOME, under
    // quelix/registry.db.
    unsetenv("QUELIX_REGISTRY");
    setenv("XDG_CONFIG_HOME", (temp.dir() + "/config").c_str(), 1);
    EXPECT_EQ(qplatform::RegistryPath(), temp.dir() + "/config/quelix/registry.db");
    // The quelix folder does not exist yet, so this write must create it as well as the file.
    EXPECT_EQ(qplatform::SetRegistryText("K", nullptr, "v"), ERROR_SUCCESS);
    EXPECT_EQ(access((temp.dir() + "/config/quelix/registry.db").c_str(), F_OK), 0);
    // Unset so that no later test inherits the config folder.
    unsetenv("XDG_CONFIG_HOME");
}

// Reading a registry that was never written answers as an empty one and leaves no file;
// the first write makes it, and a read after that sees the file.
TEST(RegistryFileTest, ReadsOfAMissingFileCreateNothing) {
    TempRegistry temp;
    HKEY h = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID\\{X}", 0, 0, &h), ERROR_FILE_NOT_FOUND);
    std::string v;
    EXPECT_FALSE(qplatform::GetRegistryText("CLSID\\{X}", nullptr, &v));
    // A nonzero result from access means the file is absent.
    EXPECT_NE(access(temp.path().c_str(), F_OK), 0) << "a read made the file";
    EXPECT_EQ(qplatform::SetRegistryText("CLSID\\{X}", nullptr, "made"), ERROR_SUCCESS);
    EXPECT_EQ(access(temp.path().c_str(), F_OK), 0);
    ASSERT_TRUE(qplatform::GetRegistryText("CLSID\\{X}", nullptr, &v));
    EXPECT_EQ(v, "made");
}

// A process's writes leave the file alone behind it, without its -wal and -shm files.
TEST(RegistryFileTest, NothingButTheFileStaysAfterAProcessEnds) {
    TempRegistry temp;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child writes and ends; exit status 0 means the write succeeded and 2 means it failed.
    if (child == 0) exit(qplatform::SetRegistryText("K", nullptr, "v") == ERROR_SUCCESS ? 0 : 2);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(access(temp.path().c_str(), F_OK), 0);
    // The file must stand alone once the writing process has ended, with no side file under either
    // suffix.
    for (const char* end : {"-wal", "-shm"})
        EXPECT_NE(access((temp.path() + end).c_str(), F_OK), 0) << end << " stayed";
    std::string v;
    ASSERT_TRUE(qplatform::GetRegistryText("K", nullptr, &v));
    EXPECT_EQ(v, "v");
}

TEST(RegistryFileTest, CorruptFileGivesAClearErrorAndIsLeftAlone) {
    TempRegistry temp;
    // 8192 bytes of one repeated byte, which cannot be read as a registry file.
    std::string junk(8192, '\x5a');
    std::ofstream(temp.path(), std::ios::binary) << junk;
    HKEY h = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "K", 0, nullptr, 0, 0, nullptr, &h, nullptr), ERROR_BADDB);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "K", 0, 0, &h), ERROR_BADDB);
    // The error message has to name the file that failed.
    EXPECT_NE(qplatform::RegistryLastError().find(temp.path()), std::string::npos) << qplatform::RegistryLastError();
    std::stringstream after;
    after << std::ifstream(temp.path(), std::ios::binary).rdbuf();
    // The bytes are unchanged, so no open or create rewrote or truncated the corrupt file.
    EXPECT_EQ(after.str(), junk);
}

// A writer in a second process swaps a large value and rebuilds a subtree while
// this one reads: every read sees one whole value or none, never a mix.
TEST(RegistryFileTest, SecondProcessSeesWholeWrites) {
    TempRegistry temp;
    // 200 KiB, that is 204800 bytes, so each swap of the value is a large write.
    const size_t kSize = 200 * 1024;
    ASSERT_EQ(qplatform::SetRegistryText("Shared", "v", std::string(kSize, 'A')), ERROR_SUCCESS);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Each round swaps the value between all B and all A, builds a five-level subtree and
        // deletes it; exit codes 2, 3 and 4 tell which step failed, and _exit skips the exit
        // handlers the child inherited from the test process.
        for (int i = 0; i < 150; ++i) {
            if (qplatform::SetRegistryText("Shared", "v", std::string(kSize, i % 2 ? 'B' : 'A')) != ERROR_SUCCESS) _exit(2);
            if (qplatform::SetRegistryText("Shared\\Tree\\a\\b\\c", nullptr, "leaf") != ERROR_SUCCESS) _exit(3);
            if (RegDeleteTreeA(HKEY_CLASSES_ROOT, "Shared\\Tree") != ERROR_SUCCESS) _exit(4);
        }
        _exit(0);
    }
    int reads = 0, status = 0;
    // WNOHANG makes waitpid return 0 while the child runs, so the reads go on until it ends and
    // status is filled once it exits.
    while (waitpid(child, &status, WNOHANG) == 0) {
        std::string v;
        ASSERT_TRUE(qplatform::GetRegistryText("Shared", "v", &v));
        ASSERT_EQ(v.size(), kSize);
        // Every character must equal the first, so v is wholly A or wholly B and never a mix of
        // the two writes.
        ASSERT_EQ(v.find_first_not_of(v[0]), std::string::npos);
        std::string leaf;
        bool leafThere = qplatform::GetRegistryText("Shared\\Tree\\a\\b\\c", nullptr, &leaf);
        // The leaf may be missing between a delete and a rebuild, but when it is there it must be
        // complete.
        if (leafThere) {
            EXPECT_EQ(leaf, "leaf");
        }
        ++reads;
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // At least one read must have run while the writer was active.
    EXPECT_GT(reads, 0);
}

}  // namespace
