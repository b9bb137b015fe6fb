/*
 * Stands in for the application in framework tests. Every hook but AcceptDevice appends its own
 * name to the shared call log and returns a result the test set beforehand, so a test can read the
 * order of the hooks and send the framework down its failure paths. Results default to S_OK, and
 * the last three hooks always succeed.
 */
#pragma once
// An application on the framework whose hooks log their calls into the
// stubs' call log and answer scripted results.
#include <d3d8.h>
#include <windows.h>

#include <functional>

#include "app/RenderApp.h"
#include "tests/support/StubDevice.h"

class RecordingApp : public RenderApp {
 public:
  explicit RecordingApp(stub::CallLog* log) : log(log) {}

  HRESULT AcceptDevice(D3DCAPS8* caps, DWORD behavior, D3DFORMAT format) override {
    return accept ? accept(*caps, behavior, format) : S_OK;
  }
  HRESULT CreateDeviceResources() override { return Hook("CreateDeviceResources", createResult); }
  HRESULT RestoreDeviceResources() override { return Hook("RestoreDeviceResources", restoreResult); }
  // onUpdate runs before "Update" is logged, so anything it logs comes first.
  HRESULT Update() override {
    if (onUpdate) onUpdate();
    return Hook("Update", updateResult);
  }
  HRESULT Draw() override { return Hook("Draw", drawResult); }
  HRESULT ReleaseVolatileResources() override { return Hook("ReleaseVolatileResources", S_OK); }
  HRESULT DestroyDeviceResources() override { return Hook("DestroyDeviceResources", S_OK); }
  HRESULT Shutdown() override { return Hook("Shutdown", S_OK); }

  stub::CallLog* log;
  std::function<HRESULT(const D3DCAPS8&, DWORD, D3DFORMAT)> accept;
  std::function<void()> onUpdate;
  HRESULT createResult = S_OK;
  HRESULT restoreResult = S_OK;
  HRESULT updateResult = S_OK;
  HRESULT drawResult = S_OK;

 private:
  // `log` must not be null; every hook but AcceptDevice goes through here.
  HRESULT Hook(const char* name, HRESULT result) {
    log->push_back(name);
    return result;
  }
};
