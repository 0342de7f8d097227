/*
 * Checks identifiers, text, variants and name lookup by direct calls, then activation against a
 * small server library that is really loaded. The activation tests share a fixture that points
 * VELO_WINDIR at a temporary folder, where the class key is written. Their steps build on each
 * other: the class is registered before an object is made, and references and locks must be gone
 * before the library can be expected to unload.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/com/activation.h"
#include "platform/com/automation.h"
#include "platform/com/com_ptr.h"
#include "platform/com/guid.h"
#include "platform/com/server.h"
#include "platform/com/tests/tiny_server.h"
#include "platform/win/registry.h"
#include "testing/temp_dir.h"

namespace {

TEST(Guid, TextReadsInEitherCaseAndPrintsInCapitals) {
    std::optional<GUID> g = com::ParseGuid("{a922a9a0-0212-498a-9B4C-AAA00C1CBF1D}");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->Data1, 0xA922A9A0u);
    EXPECT_EQ(g->Data3, 0x498Au);
    EXPECT_EQ(g->Data4[0], 0x9B);
    EXPECT_EQ(g->Data4[7], 0x1D);
    EXPECT_EQ(com::GuidToString(*g), "{A922A9A0-0212-498A-9B4C-AAA00C1CBF1D}");
    // This identifier begins 00020400, so the round trip also needs the leading zeros to be
    // printed.
    EXPECT_EQ(com::ParseGuid(com::GuidToString(IID_IDispatch)), IID_IDispatch);

    // Each text breaks one rule: no braces, a digit too few (37 characters), a digit too many
    // (39), a hyphen moved from index 24 with the length still 38, a letter that is no digit, a
    // space for a hyphen, and round brackets.
    for (const char* bad :
         {"", "A922A9A0-0212-498a-9B4C-AAA00C1CBF1D", "{A922A9A0-0212-498a-9B4C-AAA00C1CBF1}",
          "{A922A9A0-0212-498a-9B4C-AAA00C1CBF1DD}", "{A922A9A0-0212-498a-9B4CAAA00C1CBF1D-}",
          "{A922A9A0-0212-498g-9B4C-AAA00C1CBF1D}", "{A922A9A0 0212-498a-9B4C-AAA00C1CBF1D}",
          "(A922A9A0-0212-498a-9B4C-AAA00C1CBF1D)"}) {
        EXPECT_EQ(com::ParseGuid(bad), std::nullopt) << bad;
    }
}

TEST(Bstr, HoldsUtf16AfterItsByteLengthAndConvertsBothWays) {
    // Two Chinese characters, a space, a letter and a surrogate pair: 6 UTF-16 units, so 12 bytes.
    // In UTF-8 it is 3 + 3 + 1 + 1 + 4, also 12.
    com::Bstr text("歌词 a😀");
    ASSERT_NE(text.get(), nullptr);
    EXPECT_EQ(com::SysStringLen(text.get()), 6u);
    EXPECT_EQ(com::SysStringByteLen(text.get()), 12u);
    // The length stored before the text leaves out the closing zero.
    EXPECT_EQ(*reinterpret_cast<const uint32_t*>(reinterpret_cast<const char*>(text.get()) - 4),
              12u);
    EXPECT_EQ(text.get()[6], u'\0');
    EXPECT_EQ(text.Utf8(), "歌词 a😀");
    // Cut on a character boundary, never inside one.
    EXPECT_EQ(text.Utf8(5), "歌");
    // The text up to the letter takes 8 bytes and the last character needs 4 more, so limits of 10
    // and 11 both stop at 8 and only 12 lets it in.
    EXPECT_EQ(text.Utf8(10), "歌词 a");
    EXPECT_EQ(text.Utf8(11), "歌词 a");
    EXPECT_EQ(text.Utf8(12), "歌词 a😀");

    // A BSTR's length, not its first zero, says where it ends.
    const char16_t withZero[] = u"a\0b";
    BSTR zero = com::SysAllocStringLen(withZero, 3);
    EXPECT_EQ(com::Utf8FromBstr(zero), std::string("a\0b", 3));
    com::SysFreeString(zero);

    // What has no character becomes U+FFFD.
    const char16_t lone[] = {u'x', 0xD800, u'y', 0};
    // EF BF BD is U+FFFD in UTF-8.
    EXPECT_EQ(com::Utf8FromUtf16(lone), "x\xEF\xBF\xBDy");
    // The literal is split because the b would otherwise be read as part of the \xFF escape. The
    // cut-off sequence E6 AD gives two replacements, one for each byte.
    EXPECT_EQ(com::Utf16FromUtf8("a\xFF"
                                 "b\xE6\xAD"),
              u"a\uFFFDb\uFFFD\uFFFD");
    // Unlike the cut-off sequence above, these two bytes together give a single replacement.
    EXPECT_EQ(com::Utf16FromUtf8("\xC0\xAF"), u"\uFFFD");  // an overlong "/"

    EXPECT_EQ(com::SysAllocString(nullptr), nullptr);
    EXPECT_EQ(com::SysStringLen(nullptr), 0u);
    EXPECT_EQ(com::Utf8FromBstr(nullptr), "");
}

TEST(Variant, CopyOwnsItsOwnTextAndClearLeavesItEmpty) {
    VARIANT a, b;
    com::VariantInit(&a);
    com::VariantInit(&b);
    a.vt = VT_BSTR;
    a.bstrVal = com::BstrFromUtf8("Title");
    // The target starts with a number, so the copy has to replace its type as well as its value.
    b.vt = VT_I4;
    b.lVal = 100;
    ASSERT_EQ(com::VariantCopy(&b, &a), S_OK);
    EXPECT_EQ(b.vt, VT_BSTR);
    EXPECT_NE(b.bstrVal, a.bstrVal);
    // The source is cleared before the copy's text is read; a string shared by both would already
    // be freed by then.
    EXPECT_EQ(com::VariantClear(&a), S_OK);
    EXPECT_EQ(a.vt, VT_EMPTY);
    EXPECT_EQ(com::Utf8FromBstr(b.bstrVal), "Title");
    // The copy owns its string, so it needs a clear of its own.
    com::VariantClear(&b);
}

TEST(Dispatch, NamesFindTheirMembersWithoutRegardToCase) {
    static constexpr com::DispatchName kMembers[] = {{"foregroundColor", 1}, {"preset", 2}};
    // Held in std::u16string because the call takes pointers to writable characters, which a
    // literal does not give.
    std::u16string known = u"FOREGROUNDcolor", unknown = u"background", argument = u"value";
    DISPID ids[2] = {0, 0};
    OLECHAR* one[] = {known.data()};
    EXPECT_EQ(com::DispatchIdsOfNames(kMembers, one, 1, ids), S_OK);
    EXPECT_EQ(ids[0], 1);
    OLECHAR* withArgument[] = {known.data(), argument.data()};
    // The second name stands for a named argument, which the lookup never knows. The call fails as
    // a whole, yet the member's id is still filled in.
    EXPECT_EQ(com::DispatchIdsOfNames(kMembers, withArgument, 2, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], 1);
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);
    OLECHAR* missing[] = {unknown.data()};
    EXPECT_EQ(com::DispatchIdsOfNames(kMembers, missing, 1, ids), DISP_E_UNKNOWNNAME);
    // The slot held 1 from the call before, so this shows that a failed lookup overwrites it.
    EXPECT_EQ(ids[0], DISPID_UNKNOWN);
}

// The test server is registered into a settings folder of the test's own.
class ActivationTest : public ::testing::Test {
  protected:
    void SetUp() override { setenv("VELO_WINDIR", dir_.File("settings").c_str(), 1); }
    void TearDown() override { unsetenv("VELO_WINDIR"); }

    static HRESULT Create(const IID& iid, void** object) {
        return com::CoCreateInstance(&CLSID_TinyCounter, nullptr, CLSCTX_INPROC_SERVER, &iid,
                                     object);
    }
    // RTLD_NOLOAD gives a handle only when the library is already loaded, so asking does not load
    // it, and E_UNEXPECTED here means it is not in memory. The handle counts as a reference, hence
    // the dlclose.
    static HRESULT CanUnloadNow() {
        void* module = dlopen(VELO_TINY_SERVER, RTLD_NOW | RTLD_NOLOAD);
        if (!module) return E_UNEXPECTED;
        auto canUnload = reinterpret_cast<DllCanUnloadNowProc>(dlsym(module, "DllCanUnloadNow"));
        HRESULT hr = canUnload();
        dlclose(module);
        return hr;
    }

    // Destroyed with the fixture, after TearDown, so the folder outlasts the variable that names
    // it.
    velotest::TempDir dir_;
};

TEST_F(ActivationTest, ARegisteredServerMakesItsObjectAndUnloadsWhenNoneIsLeft) {
    ITinyCounter* counter = nullptr;
    // Fails before registration, so the later success can only come from the key written in
    // between.
    EXPECT_EQ(Create(IID_ITinyCounter, reinterpret_cast<void**>(&counter)), REGDB_E_CLASSNOTREG);

    com::EntryCall registered = com::CallRegistrationEntry(VELO_TINY_SERVER, "DllRegisterServer");
    // The outcome tells whether the entry was reached at all; the result is what the entry itself
    // answered.
    ASSERT_EQ(registered.outcome, com::EntryCall::Called) << registered.error;
    EXPECT_EQ(registered.result, S_OK);
    std::string key = com::ClassKeyPath(CLSID_TinyCounter);
    EXPECT_EQ(key, "CLSID\\{5E0E3F0A-6C1B-4D2E-9A41-0B7C2235E891}");
    EXPECT_EQ(win::RegGetString(win::HKEY_CLASSES_ROOT, key.c_str(), ""), "Tiny Counter");
    EXPECT_EQ(win::RegGetString(win::HKEY_CLASSES_ROOT, (key + "\\InprocServer32").c_str(), ""),
              VELO_TINY_SERVER);
    EXPECT_EQ(win::RegGetString(win::HKEY_CLASSES_ROOT, (key + "\\InprocServer32").c_str(),
                                "ThreadingModel"),
              "Apartment");

    ASSERT_EQ(Create(IID_ITinyCounter, reinterpret_cast<void**>(&counter)), S_OK);
    // Create has already handed over a reference. The ComPtr constructor would add a second one
    // that nobody releases, and the library could then never unload.
    auto held = com::ComPtr<ITinyCounter>::Adopt(counter);
    EXPECT_EQ(held->lpVtbl->Add(held.get(), 40), S_OK);
    EXPECT_EQ(held->lpVtbl->Add(held.get(), 2), S_OK);
    LONG total = 0;
    EXPECT_EQ(held->lpVtbl->Total(held.get(), &total), S_OK);
    EXPECT_EQ(total, 42);
    EXPECT_FALSE(held.As<IDispatch>(IID_IDispatch));
    com::ComPtr<IUnknown> unknown = held.As<IUnknown>(IID_IUnknown);
    EXPECT_EQ(static_cast<void*>(unknown.get()), static_cast<void*>(held.get()));

    // Starts as a non-null value so that the check below proves the failed call cleared it.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(Create(IID_IDispatch, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    // Any non-null outer object asks for aggregation, so the counter's own IUnknown will do.
    EXPECT_EQ(com::CoCreateInstance(&CLSID_TinyCounter, unknown.get(), CLSCTX_INPROC_SERVER,
                                    &IID_ITinyCounter, &none),
              CLASS_E_NOAGGREGATION);

    // The library stays while an object or a lock lives.
    com::ComPtr<IClassFactory> factory;
    ASSERT_EQ(com::CoGetClassObject(&CLSID_TinyCounter, CLSCTX_INPROC_SERVER, &IID_IClassFactory,
                                    factory.OutVoid()),
              S_OK);
    // Everything else is released next, so the lock alone must account for the S_FALSE.
    EXPECT_EQ(factory->lpVtbl->LockServer(factory.get(), TRUE), S_OK);
    factory.Reset();
    unknown.Reset();
    held.Reset();
    EXPECT_EQ(CanUnloadNow(), S_FALSE);
    com::CoFreeUnusedLibraries();
    // A second factory can undo the lock taken through the first, because locks are counted for
    // the library and not for a factory.
    ASSERT_EQ(com::CoGetClassObject(&CLSID_TinyCounter, CLSCTX_INPROC_SERVER, &IID_IClassFactory,
                                    factory.OutVoid()),
              S_OK);
    EXPECT_EQ(factory->lpVtbl->LockServer(factory.get(), FALSE), S_OK);
    factory.Reset();
    // S_OK only permits unloading; the call after it does the work.
    EXPECT_EQ(CanUnloadNow(), S_OK);
    com::CoFreeUnusedLibraries();
    EXPECT_EQ(CanUnloadNow(), E_UNEXPECTED);  // unloaded

    // A class the library does not serve.
    auto getClassObject = [](const CLSID& clsid) {
        // Loads the library again, since it has just been unloaded. The handle is closed only
        // after the call has returned, while its code is no longer needed.
        void* module = dlopen(VELO_TINY_SERVER, RTLD_NOW);
        auto get = reinterpret_cast<DllGetClassObjectProc>(dlsym(module, "DllGetClassObject"));
        void* object = nullptr;
        HRESULT hr = get(&clsid, &IID_IClassFactory, &object);
        dlclose(module);
        return hr;
    };
    // An interface identifier serves as the unknown class: both are GUIDs, and this one is not the
    // class served.
    EXPECT_EQ(getClassObject(IID_ITinyCounter), CLASS_E_CLASSNOTAVAILABLE);

    // Removal takes the class key and leaves CLSID.
    EXPECT_EQ(com::CallRegistrationEntry(VELO_TINY_SERVER, "DllUnregisterServer").result, S_OK);
    win::HKEY classes = nullptr;
    EXPECT_EQ(win::RegOpenKeyEx(win::HKEY_CLASSES_ROOT, key.c_str(), &classes),
              win::ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(win::RegOpenKeyEx(win::HKEY_CLASSES_ROOT, "CLSID", &classes), win::ERROR_SUCCESS);
    win::RegCloseKey(classes);
    EXPECT_EQ(Create(IID_ITinyCounter, &none), REGDB_E_CLASSNOTREG);
}

TEST_F(ActivationTest, ALibraryThatIsMissingOrServesNothingIsReported) {
    // The first path has no file behind it; the second names a library that is there but serves no
    // class, which must give a different status.
    const std::vector<std::pair<std::string, HRESULT>> cases = {
        {dir_.File("missing.so"), CO_E_DLLNOTFOUND},
        {std::string(VELO_BIN_DIR) + "/velowin.so", CO_E_ERRORINDLL},
    };
    for (const auto& [library, expected] : cases) {
        win::RegistryEdit edit;
        // The key is written directly, as neither library can register itself. AddClassKey
        // replaces the key whole, so the second round does not see the first one's path.
        com::AddClassKey(edit, CLSID_TinyCounter, "Tiny Counter", library);
        ASSERT_EQ(edit.Commit(), win::ERROR_SUCCESS);
        void* object = nullptr;
        EXPECT_EQ(Create(IID_ITinyCounter, &object), expected) << library;
    }
}

}  // namespace
