// Variant and BSTR lifetime: what a variant owns is released once, copies own their own
// strings and references, and by-reference variants own nothing.

#include <gtest/gtest.h>

#include <string>

#include "com/Bstr.h"
#include "com/OleVariant.h"
#include "com/Variant.h"

namespace {

// Counts its references; answers IUnknown and, when asked to, IDispatch.
class CountedObject : public IDispatch {
  public:
    // Passing false makes QueryInterface refuse IID_IDispatch, which leaves an object that offers
    // only IUnknown.
    explicit CountedObject(bool dispatch = true) : dispatch_(dispatch) {}

    HRESULT QueryInterface(REFIID riid, void** object) override {
        // Both accepted interfaces return the same pointer and take a reference, so every caller
        // must release what it receives.
        if (IsEqualIID(riid, IID_IUnknown) || (dispatch_ && IsEqualIID(riid, IID_IDispatch))) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++references; }
    // Release never deletes, because the object lives on the test's stack; the count only records
    // how many owners remain.
    ULONG Release() override { return --references; }
    HRESULT GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return DISP_E_MEMBERNOTFOUND;
    }

    ULONG references = 1;  // the test's own

  private:
    bool dispatch_;
};

TEST(Bstr, KeepsLengthEmbeddedNulsAndTerminator) {
    const std::u16string text(u"a\0b", 3);
    BSTR b = SysAllocStringFrom(text);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(SysStringLen(b), 3u);
    // Byte length is UTF-16 units times two: 3 × 2 = 6.
    EXPECT_EQ(SysStringByteLen(b), 6u);
    EXPECT_EQ(BstrView(b), text);
    // Index 3 is one past the counted characters and must hold the terminator.
    EXPECT_EQ(b[3], u'\0');
    SysFreeString(b);

    BSTR bytes = SysAllocStringByteLen("abc", 3);
    EXPECT_EQ(SysStringByteLen(bytes), 3u);
    // Three bytes hold one whole 2-byte character; the leftover byte counts in the byte length but
    // not in the character length.
    EXPECT_EQ(SysStringLen(bytes), 1u);  // whole characters only
    SysFreeString(bytes);
}

TEST(Bstr, NullIsTheEmptyString) {
    // A null source gives a null BSTR, and every call below treats null as a string of length 0.
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(BstrView(nullptr), u"");
    SysFreeString(nullptr);

    // An empty u16string, by contrast, gives a real allocation of length 0.
    BSTR empty = SysAllocStringFrom(u"");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SysStringLen(empty), 0u);
    SysFreeString(empty);

    // A null source with a length allocates that many characters without setting them, so only the
    // length is checked.
    BSTR unset = SysAllocStringLen(nullptr, 4);
    EXPECT_EQ(SysStringLen(unset), 4u);
    SysFreeString(unset);
}

TEST(Bstr, ReallocationMayTakeItsOwnText) {
    BSTR b = SysAllocString(u"abcdef");
    // b + 2 points into the string being replaced, so the source must be read before the old
    // buffer is freed; "abcdef" from offset 2 gives "cdef".
    ASSERT_EQ(SysReAllocString(&b, b + 2), TRUE);
    EXPECT_EQ(BstrView(b), u"cdef");
    // A null source frees the string and leaves b null, so the test has nothing left to free.
    ASSERT_EQ(SysReAllocString(&b, nullptr), TRUE);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(SysReAllocString(nullptr, u"x"), FALSE);
}

TEST(VariantLifetime, ClearReleasesWhatItOwns) {
    CountedObject object;
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = &object;
    // This is the variant's own reference, making the count 2; clearing must bring it back to the
    // test's 1.
    object.AddRef();
    EXPECT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(object.references, 1u);
    EXPECT_EQ(v.vt, VT_EMPTY);

    // A reference owns nothing: clearing it leaves the referenced object alone.
    IDispatch* held = &object;
    // With VT_BYREF the variant points at the test's pointer held; clearing must only reset the
    // type, never release through it.
    v.vt = VT_DISPATCH | VT_BYREF;
    v.ppdispVal = &held;
    EXPECT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(object.references, 1u);

    v.vt = VT_DISPATCH;
    v.pdispVal = nullptr;  // nil interfaces clear quietly
    EXPECT_EQ(VariantClear(&v), S_OK);
}

TEST(VariantLifetime, UnknownTypesAreRefusedAndLeftAlone) {
    VARIANT v;
    VariantInit(&v);
    for (VARTYPE bad : {VARTYPE{15}, VARTYPE{VT_VARIANT}, VARTYPE{VT_ARRAY | VT_I4},
                        VARTYPE{VT_EMPTY | VT_BYREF}, VARTYPE{0x0FFF}}) {
        v.vt = bad;
        EXPECT_EQ(VariantClear(&v), DISP_E_BADVARTYPE) << bad;
        // A refused clear leaves vt unchanged, so the variant is not silently emptied.
        EXPECT_EQ(v.vt, bad);
        VARIANT copy;
        VariantInit(&copy);
        EXPECT_EQ(VariantCopy(&copy, &v), DISP_E_BADVARTYPE) << bad;
        // The destination keeps the VT_EMPTY that VariantInit gave it, so a failed copy writes
        // nothing.
        EXPECT_EQ(copy.vt, VT_EMPTY);
    }
    EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
}

TEST(VariantLifetime, CopiesAreDeepAndReplaceTheDestination) {
    CountedObject object;
    OleVariant text = OleVariant::FromString(u"texto");
    OleVariant dispatch = OleVariant::FromDispatch(&object);
    // FromDispatch took a reference of its own on top of the test's: 1 + 1 = 2.
    EXPECT_EQ(object.references, 2u);
    {
        OleVariant copy = text;
        // Different pointers show that the string was duplicated, not shared.
        EXPECT_NE(copy.Raw().bstrVal, text.Raw().bstrVal);
        EXPECT_EQ(BstrView(copy.Raw().bstrVal), u"texto");
        // The destination is cleared (its BSTR freed) before the copy adds a reference, giving 3.
        copy = dispatch;  // releases its string, adds a reference
        EXPECT_EQ(object.references, 3u);
        // Through a reference, as self-assignment happens in real code.
        const OleVariant& same = copy;
        // If self-assignment cleared before copying, it would release the object and then copy a
        // dead pointer; the count must stay 3.
        copy = same;
        EXPECT_EQ(object.references, 3u);
    }
    // The copy's destructor released its reference; dispatch still holds one until the test ends.
    EXPECT_EQ(object.references, 2u);

    // Each field gets a distinct value, so a copy that drops any single field shows up.
    DECIMAL d{};
    d.scale = 2;
    d.sign = DECIMAL_NEG;
    d.Hi32 = 7;
    d.Lo64 = 250;
    VARIANT dec;
    VariantInit(&dec);
    dec.vt = VT_DECIMAL;
    dec.decVal = d;
    OleVariant decimal(dec);
    EXPECT_EQ(decimal.Raw().decVal.scale, 2);
    EXPECT_EQ(decimal.Raw().decVal.sign, DECIMAL_NEG);
    EXPECT_EQ(decimal.Raw().decVal.Hi32, 7u);
    EXPECT_EQ(decimal.Raw().decVal.Lo64, 250u);
}

TEST(VariantLifetime, CopyIndFollowsOneReference) {
    CountedObject object;
    IDispatch* held = &object;
    BSTR text = SysAllocString(u"ref");
    LONG number = 42;
    VARIANT inner;
    VariantInit(&inner);
    inner.vt = VT_BSTR;
    inner.bstrVal = text;

    struct Case {
        VARIANT source;
        VARTYPE expected;
    };
    VARIANT byRefText;
    VariantInit(&byRefText);
    byRefText.vt = VT_BSTR | VT_BYREF;
    byRefText.pbstrVal = &text;
    VARIANT byRefNumber;
    VariantInit(&byRefNumber);
    byRefNumber.vt = VT_I4 | VT_BYREF;
    byRefNumber.plVal = &number;
    VARIANT byRefDispatch;
    VariantInit(&byRefDispatch);
    byRefDispatch.vt = VT_DISPATCH | VT_BYREF;
    byRefDispatch.ppdispVal = &held;
    VARIANT byRefVariant;
    VariantInit(&byRefVariant);
    byRefVariant.vt = VT_VARIANT | VT_BYREF;
    byRefVariant.pvarVal = &inner;

    // Each case pairs a by-reference source with the plain type its copy should have.
    for (const Case& c : {Case{byRefText, VT_BSTR}, Case{byRefNumber, VT_I4},
                          Case{byRefDispatch, VT_DISPATCH}, Case{byRefVariant, VT_BSTR}}) {
        OleVariant copy;
        ASSERT_EQ(VariantCopyInd(copy.Ptr(), &c.source), S_OK);
        EXPECT_EQ(copy.Type(), c.expected);
        if (c.expected == VT_BSTR) {
            EXPECT_NE(copy.Raw().bstrVal, text);
            EXPECT_EQ(BstrView(copy.Raw().bstrVal), u"ref");
        }
    }
    // The dispatch copy added a reference, and that OleVariant released it at the end of its loop
    // iteration.
    EXPECT_EQ(object.references, 1u);

    // A plain VariantCopy keeps the reference as a reference.
    OleVariant reference;
    ASSERT_EQ(VariantCopy(reference.Ptr(), &byRefNumber), S_OK);
    EXPECT_EQ(reference.Type(), VT_I4 | VT_BYREF);
    EXPECT_EQ(reference.Raw().plVal, &number);

    // In place: the reference becomes its value.
    VARIANT inPlace = byRefNumber;
    // Source and destination are the same variant, so the value has to be read through plVal
    // before it is overwritten: 42.
    ASSERT_EQ(VariantCopyInd(&inPlace, &inPlace), S_OK);
    EXPECT_EQ(inPlace.vt, VT_I4);
    EXPECT_EQ(inPlace.lVal, 42);

    VARIANT nested;
    VariantInit(&nested);
    nested.vt = VT_VARIANT | VT_BYREF;
    // A reference to a variant that is itself a reference; only one level is followed, so this is
    // refused.
    nested.pvarVal = &byRefNumber;
    OleVariant refused;
    EXPECT_EQ(VariantCopyInd(refused.Ptr(), &nested), E_INVALIDARG);
    EXPECT_EQ(refused.Type(), VT_EMPTY);
    // The variants only referred to text and never owned it, so the test frees it once.
    SysFreeString(text);
}

}  // namespace
