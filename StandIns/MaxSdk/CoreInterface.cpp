/*
 * Answers a plug-in's questions about the host from the shared state: main window, quiet mode,
 * error log path and installed plug-ins. A single CoreInterface object serves both
 * GetCOREInterface functions and owns the setting and the directory it hands out. The directory is
 * a tree of descriptors, modules above classes, copied from the installed plug-ins on each
 * request.
 */
#include "StandIns/MaxSdk/CoreInterface.h"

#include "StandIns/MaxSdk/SdkState.h"
#include "StandIns/MaxSdk/maxapi.h"

#include <memory>
#include <vector>

using Talvor::MaxSdkDetail::InstalledPlugin;
using Talvor::MaxSdkDetail::State;

ClassDesc::~ClassDesc() = default;
DllDesc::~DllDesc() = default;
DllDir::~DllDir() = default;
ITextSetting::~ITextSetting() = default;
Interface::~Interface() = default;

namespace
{

class StandInClassDesc final : public ClassDesc
{
public:
    explicit StandInClassDesc(Class_ID id) : id_(id) {}
    Class_ID ClassID() override { return id_; }

private:
    Class_ID id_;
};

class StandInDllDesc final : public DllDesc
{
public:
    explicit StandInDllDesc(const InstalledPlugin& plugin)
    {
        for (const Class_ID& id : plugin.classes)
            classes_.push_back(std::make_unique<StandInClassDesc>(id));
    }
    int NumberOfClasses() override { return static_cast<int>(classes_.size()); }
    ClassDesc* GetClassDesc(int index) override
    {
        // Both ends are tested before the cast, as -1 would otherwise become a huge index.
        return index >= 0 && index < NumberOfClasses() ? classes_[static_cast<std::size_t>(index)].get() : nullptr;
    }

private:
    std::vector<std::unique_ptr<StandInClassDesc>> classes_;
};

// Built afresh from the installed plug-ins each time the directory is asked for.
class StandInDllDir final : public DllDir
{
public:
    void Rebuild()
    {
        // Destroys the descriptors of the previous request, so a DllDesc or ClassDesc kept from an
        // earlier GetDllDir call is no longer valid.
        dlls_.clear();
        for (const InstalledPlugin& plugin : State().plugins)
            dlls_.push_back(std::make_unique<StandInDllDesc>(plugin));
    }
    int Count() override { return static_cast<int>(dlls_.size()); }
    // A reference cannot be null, so at() throws std::out_of_range for a bad index, where
    // GetClassDesc returns null.
    DllDesc& GetDllDescription(int index) override { return *dlls_.at(static_cast<std::size_t>(index)); }

private:
    std::vector<std::unique_ptr<StandInDllDesc>> dlls_;
};

class ErrorLogSetting final : public ITextSetting
{
public:
    // The path lives in the shared state and not in this object, so ReportError in the script
    // engine sees a change at once.
    MSTR GetText() const override { return State().errorLogPath; }
    void SetText(const wchar_t* text) override { State().errorLogPath = text != nullptr ? text : L""; }
};

class CoreInterface final : public Interface8
{
public:
    QWidget* GetMainWindow() override
    {
        Talvor::MaxSdkDetail::CheckMainThread();
        Talvor::MaxSdkDetail::ThrowIfFailing(Talvor::HostCall::MainWindow);
        return Talvor::GetMaxSdkControl().MainWindow();
    }
    void RedrawViewports(bool) override
    {
        Talvor::MaxSdkDetail::CheckMainThread();
        // The request is counted even when there is no window to update.
        ++State().redrawCount;
        if (QWidget* window = State().mainWindow.data())
            window->update();
    }
    // The argument is ignored: both forms of the query give the same answer.
    bool GetQuietMode(bool) override { return State().quiet; }
    ITextSetting* GetScriptErrorLogSetting() override { return &errorLog_; }
    DllDir& GetDllDir() override
    {
        Talvor::MaxSdkDetail::CheckMainThread();
        dllDir_.Rebuild();
        return dllDir_;
    }

private:
    ErrorLogSetting errorLog_;
    StandInDllDir dllDir_;
};

} // namespace

Interface* GetCOREInterface()
{
    return GetCOREInterface8();
}

Interface8* GetCOREInterface8()
{
    // Made on first use and never deleted, so a pointer kept by a plug-in stays valid even while
    // statics are destroyed at exit.
    static CoreInterface* const core = new CoreInterface;
    return core;
}
