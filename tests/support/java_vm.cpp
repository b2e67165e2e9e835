#include "support/java_vm.h"

namespace HalvorineTest {

JavaVM* TestJavaVm()
    {
    static JavaVM* const vm = []
        {
        // A small heap and one garbage-collector thread: the tests move a few megabytes. The
        // binding's tests add its classes, whose library is the one this process links.
        JavaVMOption options[] = { { const_cast<char*>("-Xmx64m"), nullptr }, { const_cast<char*>("-XX:+UseSerialGC"), nullptr },
                                   { const_cast<char*>("-Xss1m"), nullptr },
                                   // The VM is made on the calling thread, often the main one, whose stack
                                   // it would otherwise guard at -Xss: native code the process runs
                                   // there afterwards (deep parses under the sanitizers) keeps its own.
                                   { const_cast<char*>("-XX:+UnlockExperimentalVMOptions"), nullptr },
                                   { const_cast<char*>("-XX:+DisablePrimordialThreadGuardPages"), nullptr },
#ifdef HALVORINE_JAVA_CLASS_PATH
                                   { const_cast<char*>("-Djava.class.path=" HALVORINE_JAVA_CLASS_PATH), nullptr },
                                   { const_cast<char*>("-Djava.library.path=" HALVORINE_JAVA_LIBRARY_PATH), nullptr },
#endif
                                 };
        JavaVMInitArgs args { };
        args.version = JNI_VERSION_1_8;
        args.nOptions = jint(sizeof options / sizeof options[0]);
        args.options = options;
        args.ignoreUnrecognized = JNI_FALSE;
        JavaVM* made = nullptr;
        void* env = nullptr;
        return JNI_CreateJavaVM(&made, &env, &args) == JNI_OK ? made : nullptr;
        }();
    return vm;
    }

JNIEnv* TestJavaEnvWithClasses(std::initializer_list<const char*> aClasses)
    {
    JavaVM* vm = TestJavaVm();
    void* env = nullptr;
    if (!vm || vm->GetEnv(&env, JNI_VERSION_1_8) != JNI_OK)
        return nullptr;
    JNIEnv* jni = static_cast<JNIEnv*>(env);
    bool found = true;
    for (const char* name: aClasses)
        {
        jclass type = jni->FindClass(name);
        found = found && type;
        if (type)
            jni->DeleteLocalRef(type);
        }
    if (jni->ExceptionCheck())
        {
        jni->ExceptionDescribe();
        jni->ExceptionClear();
        }
    return found ? jni : nullptr;
    }

jobject JavaObjectWithPeer(JNIEnv* aEnv, const char* aClass, const char* aField, jlong aPeer)
    {
    jclass type = aEnv->FindClass(aClass);
    jobject object = aEnv->AllocObject(type);
    if (aField)
        aEnv->SetLongField(object, aEnv->GetFieldID(type, aField, "J"), aPeer);
    aEnv->DeleteLocalRef(type);
    return object;
    }

} // namespace HalvorineTest

// The VM takes SIGSEGV and its kin for its own checks: the sanitizers must leave them to it. What
// they report inside the VM's own libraries is the VM's, listed in the suppression files (named in
// quotes: the clone's path may hold spaces).
extern "C" const char* __asan_default_options()
    {
    return "handle_segv=0:handle_sigbus=0:handle_sigill=0:handle_sigfpe=0:allow_user_segv_handler=1";
    }

extern "C" const char* __lsan_default_options()
    {
    return "suppressions=\"" HALVORINE_JAVA_SUPPRESSIONS "/lsan.supp\"";
    }

extern "C" const char* __tsan_default_options()
    {
    return "suppressions=\"" HALVORINE_JAVA_SUPPRESSIONS "/tsan.supp\"";
    }
