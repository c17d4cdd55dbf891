#pragma once
// The card library libk8055d.so, bound at run time so the player starts, and
// plays, without it.

#include <string>

#include "card/CardLibrary.h"

namespace card {

// Looks the library up at the first call of any of the three functions (see
// CardLibraryCandidates), never at construction; a candidate lacking one of the
// three functions is passed over for the next. When no candidate loads with all
// three, a stand-in answers instead: OpenDevice gives -1, the writes do nothing,
// and one note on standard error says what was missing. The library stays
// loaded as long as this object lives.
class K8055dLibrary final : public CardLibrary {
public:
    K8055dLibrary() = default;
    ~K8055dLibrary() override;
    K8055dLibrary(const K8055dLibrary&) = delete;
    K8055dLibrary& operator=(const K8055dLibrary&) = delete;

    int OpenDevice(int address) override;
    void WriteAllDigital(int word) override;
    void OutputAnalogChannel(int channel, int level) override;

    // Whether the first call has looked the library up.
    bool LookedUp() const { return bound_; }
    // The file the library was loaded from; empty before the lookup and while the stand-in answers.
    std::string LoadedPath() const;

private:
    void BindOnce();

    bool bound_ = false;
    void* library_ = nullptr;  // dlopen handle; null while the stand-in answers
    int (*openDevice_)(int) = nullptr;
    void (*writeAllDigital_)(int) = nullptr;
    void (*outputAnalogChannel_)(int, int) = nullptr;
};

// One line for the user: the loaded file, the stand-in, or that the lookup is still to come.
std::string DescribeLibrary(const K8055dLibrary& library);

}  // namespace card
