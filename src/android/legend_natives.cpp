// The natives of the Java class Legend.
#include "android/binding.h"
#include "android/guarded_value.h"
#include "framework/framework.h"
#include "framework/legend.h"

using namespace HalvorineCore;
using namespace HalvorineAndroidAPI;

namespace HalvorineAndroidAPI {

namespace {

// Reads the Java object's long field legendRef as the address of its native Legend. A field
// holding 0 gives null, which every caller in this file either checks for or passes to delete.
Legend* LegendOf(JNIEnv* aEnv, jobject aLegend)
    {
    return reinterpret_cast<Legend*>(aEnv->GetLongField(aLegend, TheJavaIds.legend.legendRef));
    }

/** Runs aChange on the legend behind a Java Legend, if it has one; the engine's failures stay inside. */
template<class F> void ChangeLegend(JNIEnv* aEnv, jobject aLegend, F aChange)
    {
    // A Java Legend whose field holds 0 makes every setter a silent no-op: nothing runs and
    // nothing is reported to Java.
    if (Legend* legend = LegendOf(aEnv, aLegend))
        GuardedValue(0, [&]
            {
            aChange(*legend);
            // The 0 exists only because GuardedValue needs a result type, and ChangeLegend
            // discards it. The Java methods are void, so a change that throws is simply dropped.
            return 0;
            });
    }

/** A legend length with its unit, given to the engine as UTF-8. */
template<class F> void SetLegendLength(JNIEnv* aEnv, jobject aLegend, jstring aUnit, F aSetter)
    {
    // The unit is converted inside ChangeLegend's lambda. So no conversion happens without a
    // legend, and anything thrown while converting stays inside the guard.
    ChangeLegend(aEnv, aLegend, [&](Legend& aTarget)
        {
        // The UTF-8 text is held in a local std::string so the c_str pointer stays valid for the
        // whole setter call. It ends when the lambda returns.
        const std::string unit = JText(aEnv, aUnit).CreateUtf8String();
        aSetter(aTarget, unit.c_str());
        });
    }

/** A style sheet given as the bytes of a Java array; nothing for a null array. */
template<class F> void SetLegendStyleSheet(JNIEnv* aEnv, jobject aLegend, jbyteArray aText, F aSetter)
    {
    // Checked before ChangeLegend so GetArrayLength is never called on a null array. The legend
    // keeps its current style sheet.
    if (!aText)
        return;
    ChangeLegend(aEnv, aLegend, [&](Legend& aTarget)
        {
        // The length is read once and used both to size the copy and as the count passed to the
        // setter.
        const jsize length = aEnv->GetArrayLength(aText);
        // The engine reads the bytes outside any critical section: compiling a style sheet may call back into Java.
        std::vector<char> bytes(static_cast<size_t>(length));
        // Copies all length bytes into the vector, with no terminating zero added. For example, a
        // 3-byte array gives a 3-element vector and a length of 3.
        aEnv->GetByteArrayRegion(aText, 0, length, reinterpret_cast<jbyte*>(bytes.data()));
        // For an empty array the size is 0 and data() may be null, so the setter must rely on the
        // length.
        aSetter(aTarget, bytes.data(), bytes.size());
        });
    }

} // namespace

} // namespace HalvorineAndroidAPI

extern "C" {

/** The address of a new legend for the Framework at aFramework, or 0 when it cannot be made. */
JNIEXPORT jlong JNICALL Java_com_halvorine_Legend_create(JNIEnv*, jclass, jlong aFramework, jint aStyle)
    {
    // Returns 0 for a null Framework address without touching the engine.
    auto* framework = reinterpret_cast<Framework*>(intptr_t(aFramework));
    if (!framework)
        return 0;
    // Java gets 0 both when something inside throws and when Legend::New hands back no legend.
    return GuardedValue(jlong(0), [&]
        {
        Result result;
        // Legend::New reports into result, but the code never inspects it. Only the pointer
        // decides what Java receives.
        std::unique_ptr<Legend> legend = Legend::New(result, *framework, unsigned(aStyle));
        // release gives up ownership, so the legend lives until Java_com_halvorine_Legend_destroy
        // deletes it through the stored address.
        return jlong(reinterpret_cast<intptr_t>(legend.release()));
        });
    }

JNIEXPORT void JNICALL Java_com_halvorine_Legend_destroy(JNIEnv* aEnv, jobject aThis)
    {
    // Deleting a null pointer does nothing, so calling destroy when the field holds 0 has no
    // effect.
    delete LegendOf(aEnv, aThis);
    }

JNIEXPORT void JNICALL Java_com_halvorine_Legend_clear(JNIEnv* aEnv, jobject aThis)
    {
    ChangeLegend(aEnv, aThis, [](Legend& aLegend) { aLegend.Clear(); });
    }

JNIEXPORT void JNICALL Java_com_halvorine_Legend_addMapObjectLine(JNIEnv* aEnv, jobject aThis, jint aType, jstring aLayer,
                                                                   jint aFeatureInfo, jstring aAttributes, jstring aLabel)
    {
    ChangeLegend(aEnv, aThis, [&](Legend& aLegend)
        {
        // The Java ints are taken bit for bit. aFeatureInfo of -1, for example, becomes the word
        // 0xFFFFFFFF. Each Java string goes through JText into a String inside the guard.
        aLegend.AddMapObjectLine(MapObjectType(aType), String(JText(aEnv, aLayer)), FeatureInfo::FromWord(uint32_t(aFeatureInfo)),
                                 String(JText(aEnv, aAttributes)), String(JText(aEnv, aLabel)));
        });
    }

JNIEXPORT void JNICALL Java_com_halvorine_Legend_addTextLine(JNIEnv* aEnv, jobject aThis, jstring aText)
    {
    ChangeLegend(aEnv, aThis, [&](Legend& aLegend) { aLegend.AddTextLine(String(JText(aEnv, aText))); });
    }

JNIEXPORT void JNICALL Java_com_halvorine_Legend_addScaleLine(JNIEnv* aEnv, jobject aThis)
    {
    ChangeLegend(aEnv, aThis, [](Legend& aLegend) { aLegend.AddScaleLine(); });
    }

JNIEXPORT void JNICALL Java_com_halvorine_Legend_addHeightProfileLine(JNIEnv* aEnv, jobject aThis)
    {
    ChangeLegend(aEnv, aThis, [](Legend& aLegend) { aLegend.AddHeightProfileLine(); });
    }

JNIEXPORT void JNICALL Java_com_halvorine_Legend_setMainStyleSheet(JNIEnv* aEnv, jobject aThis, jbyteArray aText)
    {
    // Both style-sheet natives share the null check and the copy in SetLegendStyleSheet. They
    // differ only in the engine method called.
    SetLegendStyleSheet(aEnv, aThis, aText, [](Legend& aLegend, const char* aBytes, size_t aLength) { aLegend.SetMainStyleSheet(aBytes, aLength); });
    }

JNIEXPORT void JNICALL Java_com_halvorine_Legend_setExtraStyleSheet(JNIEnv* aEnv, jobject aThis, jbyteArray aText)
    {
    SetLegendStyleSheet(aEnv, aThis, aText, [](Legend& aLegend, const char* aBytes, size_t aLength) { aLegend.SetExtraStyleSheet(aBytes, aLength); });
    }

JNIEXPORT void JNICALL Java_com_halvorine_Legend_setBackgroundColor(JNIEnv* aEnv, jobject aThis, jint aColor)
    {
    // The colour int keeps its bits through the uint32_t cast. For example, -16777216 becomes
    // 0xFF000000.
    ChangeLegend(aEnv, aThis, [&](Legend& aLegend) { aLegend.SetBackgroundColor(Color(uint32_t(aColor))); });
    }

JNIEXPORT void JNICALL Java_com_halvorine_Legend_setBorder(JNIEnv* aEnv, jobject aThis, jint aColor, jdouble aWidth, jdouble aRadius,
                                                            jstring aUnit)
    {
    // The unit is converted once and applies to both the border width and the radius.
    SetLegendLength(aEnv, aThis, aUnit, [&](Legend& aLegend, const char* aUnitText)
        {
        aLegend.SetBorder(Color(uint32_t(aColor)), aWidth, aRadius, aUnitText);
        });
    }

JNIEXPORT void JNICALL Java_com_halvorine_Legend_setMarginWidth(JNIEnv* aEnv, jobject aThis, jdouble aWidth, jstring aUnit)
    {
    SetLegendLength(aEnv, aThis, aUnit, [&](Legend& aLegend, const char* aUnitText) { aLegend.SetMarginWidth(aWidth, aUnitText); });
    }

JNIEXPORT void JNICALL Java_com_halvorine_Legend_setMinLineHeight(JNIEnv* aEnv, jobject aThis, jdouble aHeight, jstring aUnit)
    {
    SetLegendLength(aEnv, aThis, aUnit, [&](Legend& aLegend, const char* aUnitText) { aLegend.SetMinLineHeight(aHeight, aUnitText); });
    }

JNIEXPORT void JNICALL Java_com_halvorine_Legend_setLabelWrapWidth(JNIEnv* aEnv, jobject aThis, jdouble aWidth, jstring aUnit)
    {
    SetLegendLength(aEnv, aThis, aUnit, [&](Legend& aLegend, const char* aUnitText) { aLegend.SetLabelWrapWidth(aWidth, aUnitText); });
    }

JNIEXPORT void JNICALL Java_com_halvorine_Legend_setFontFamily(JNIEnv* aEnv, jobject aThis, jstring aFamily)
    {
    ChangeLegend(aEnv, aThis, [&](Legend& aLegend) { aLegend.SetFontFamily(String(JText(aEnv, aFamily))); });
    }

JNIEXPORT void JNICALL Java_com_halvorine_Legend_setFontStyle(JNIEnv* aEnv, jobject aThis, jint aStyle)
    {
    // The style int is cast to unsigned, so a negative Java value wraps to a large unsigned
    // number.
    ChangeLegend(aEnv, aThis, [&](Legend& aLegend) { aLegend.SetFontStyle(unsigned(aStyle)); });
    }

JNIEXPORT void JNICALL Java_com_halvorine_Legend_setFontSize(JNIEnv* aEnv, jobject aThis, jdouble aSize, jstring aUnit)
    {
    SetLegendLength(aEnv, aThis, aUnit, [&](Legend& aLegend, const char* aUnitText) { aLegend.SetFontSize(aSize, aUnitText); });
    }

JNIEXPORT void JNICALL Java_com_halvorine_Legend_setTextColor(JNIEnv* aEnv, jobject aThis, jint aColor)
    {
    ChangeLegend(aEnv, aThis, [&](Legend& aLegend) { aLegend.SetTextColor(Color(uint32_t(aColor))); });
    }

JNIEXPORT void JNICALL Java_com_halvorine_Legend_setDiagramColor(JNIEnv* aEnv, jobject aThis, jint aColor)
    {
    ChangeLegend(aEnv, aThis, [&](Legend& aLegend) { aLegend.SetDiagramColor(Color(uint32_t(aColor))); });
    }

JNIEXPORT void JNICALL Java_com_halvorine_Legend_setAlignment(JNIEnv* aEnv, jobject aThis, jint aAlignment)
    {
    // The Java int is converted straight to Align, with no range check here.
    ChangeLegend(aEnv, aThis, [&](Legend& aLegend) { aLegend.SetAlignment(Align(aAlignment)); });
    }

JNIEXPORT void JNICALL Java_com_halvorine_Legend_setPolygonRotation(JNIEnv* aEnv, jobject aThis, jdouble aDegrees)
    {
    ChangeLegend(aEnv, aThis, [&](Legend& aLegend) { aLegend.SetPolygonRotation(aDegrees); });
    }

JNIEXPORT void JNICALL Java_com_halvorine_Legend_setTurnInstruction(JNIEnv* aEnv, jobject aThis, jstring aText)
    {
    // Unlike the other text setters, this passes the JText itself rather than a String made from
    // it.
    ChangeLegend(aEnv, aThis, [&](Legend& aLegend) { aLegend.SetTurnInstruction(JText(aEnv, aText)); });
    }

JNIEXPORT jstring JNICALL Java_com_halvorine_Legend_turnInstruction(JNIEnv* aEnv, jobject aThis)
    {
    // The legend is read outside the guard. Without one, Java gets a string made from an empty
    // String. The null default reaches Java only when something inside throws.
    const Legend* legend = LegendOf(aEnv, aThis);
    return GuardedValue(jstring(nullptr), [&]
        {
        return NewJavaString(aEnv, legend ? legend->TurnInstruction() : String());
        });
    }

} // extern "C"
