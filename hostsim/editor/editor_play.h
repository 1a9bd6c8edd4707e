// The editor's side of a script: runs the editor statements (hostsim/script/editor_syntax.h) and
// answers the editor's requests while the script runs: the property grid's insert, remove and
// refresh requests, the host value of the object's name (request 6), the open project (the
// `editApplication` field of mV) and the image editors, which answer as the script told them
// (`images`). A request number the host does not define fails the play.
//
// What the library does on its side is checked like the run-time calls are: a request about
// another block, a list without its all-zero end, a value object of a class the grid does not
// take, an identifier outside the block in EnumElts. Such a fault stops the script with a
// message starting "the extension ...".
#pragma once

#include "hostsim/runtime/extension_api.h"
#include "hostsim/runtime/host_process.h"
#include "hostsim/editor/property_grid.h"
#include "hostsim/script/script_ast.h"

#include <functional>
#include <string>
#include <vector>

namespace HostSim {

class EditorPlay : public EditorRequests {
 public:
  EditorPlay(const ExtensionApi& api, HostProcess& process);
  ~EditorPlay() override;
  EditorPlay(const EditorPlay&) = delete;
  EditorPlay& operator=(const EditorPlay&) = delete;

  // Runs one editor statement. `objectExists`: a run-time object exists (statements that
  // change the block must come before it); `ensureBlock` makes the new object's block when
  // there is none yet. False with `error` on a script error.
  bool Execute(const Statement& s, bool objectExists, const std::function<bool()>& ensureBlock, std::string& error);
  // Closes the grid (ReleaseProperties) when it is open.
  void CloseGrid();

  bool Answer(int number, void* editData, HostWord a, HostWord b, HostWord c, HostWord& answer) override;
  void UnknownRequest(int number) override;

 private:
  static int HOSTSIM_STDCALL EditImage(void* editData, void* request, void* window);
  static int HOSTSIM_STDCALL EditImageList(void* editData, void* request, void* window);
  static int HOSTSIM_STDCALL EnumRoutine(uint16_t* identifier, int kind, HostWord lp1, HostWord lp2);
  static int HOSTSIM_STDCALL UndoRoutine(uint16_t* identifier, int kind, HostWord lp1, HostWord lp2);
  int Enumerated(uint16_t* identifier, int kind, HostWord lp1, HostWord lp2, bool undo);
  bool AnswerRequest(int number, void* editData, HostWord a, HostWord b, HostWord c, HostWord& answer);
  int AnswerImageEditor(void* editData, void* request, void* window);
  int AnswerImageListEditor(void* editData, void* request, void* window);

  EDITDATA* block() const;
  void Fault(const std::string& message);
  bool OpenGrid(std::string& error);
  void RefreshStaleEntries();
  void ReadEntry(GridEntry& entry);
  bool FindProperty(const EditorArgument& which, GridEntry*& entry, std::string& error);
  bool Upgrade(const std::string& path, std::string& error);
  bool SetValue(const Statement& s, std::string& error);
  bool Duplicate(std::string& error);
  bool Enumerate(const Statement& s, std::string& error);
  // A fault noted during the last library call, as a script error.
  bool TakeFault(std::string& error);

  const ExtensionApi& api_;
  HostProcess& process_;
  PropertyGrid grid_;
  bool gridOpen_ = false;
  std::u16string objectName_;
  bool hasObjectName_ = false;
  void* project_ = nullptr;  // the edit-time application the descriptor names
  bool hasImageAnswer_ = false;
  std::vector<int32_t> imageAnswer_;  // the editor's answer, then the identifiers it hands back
  // EnumElts: the N-th call answers `enumFailAnswer_` (0: none fails).
  int enumCalls_ = 0;
  int enumFailAt_ = 0;
  int enumFailAnswer_ = 1;
  std::string fault_;
};

}  // namespace HostSim
