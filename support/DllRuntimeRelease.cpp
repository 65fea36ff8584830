// Linked into every library of the package and of the stand-ins (see
// ikw_dll in cmake/Ikw.cmake). The statically linked C++ run-time keeps a
// reserve block of about 70 KB for exceptions thrown when the heap is full
// and never frees it: a host that loads and frees a library per print job
// would lose it at every cycle. The run-time's own release function gives it
// back when the library is unloaded. Weak: a library that never throws does
// not link the reserve, and then there is nothing to give back.
namespace __gnu_cxx {
void __freeres() __attribute__((weak));
}

namespace {

class CRuntimeRelease
{
public:
    CRuntimeRelease() = default;
    ~CRuntimeRelease()
    {
        if (__gnu_cxx::__freeres)
            __gnu_cxx::__freeres();
    }
    CRuntimeRelease(const CRuntimeRelease&) = delete;
    CRuntimeRelease& operator=(const CRuntimeRelease&) = delete;
};

// Built first, so destroyed after every other object of the library, whose
// destructors may still throw and catch.
CRuntimeRelease g_runtimeRelease __attribute__((init_priority(101)));

} // namespace
