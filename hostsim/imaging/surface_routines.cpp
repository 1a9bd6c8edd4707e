/*
 * Supplies the host's table of surface routines for the simulated editor. Each member routine
 * takes a host surface object, finds the PixelSurface whose pointer sits in the object's first
 * bytes through PixelsOf, and forwards the call to it. When that pointer is null the routine
 * answers zero, null or nothing. Construct must run before the other member routines: it zeroes
 * the object's bytes and stores a newly allocated PixelSurface, and Destruct deletes it and clears
 * the pointer again. OwnedHostSurface does that pairing for surfaces the simulator owns, and
 * SetEditorFrame records the one window and frame pair that the editor-window lookup answers.
 */
#include "hostsim/imaging/surface_routines.h"

#include "hostsim/imaging/image_filter.h"

#include <cstring>
#include <new>

using Kestrune::Host::HostSurface;
using Kestrune::Host::SurfacePrototype;

// The host's member convention for the surface routines, spelled here rather than taken from the
// library's header: the table below only compiles when that header agrees.
#if defined(_WIN32) && !defined(_WIN64) && defined(__i386__)
#define HOSTSIM_THISCALL __attribute__((thiscall))
#else
#define HOSTSIM_THISCALL
#endif

namespace HostSim {
namespace {

// The object's first bytes hold the PixelSurface pointer; the rest stay zero.
void StorePixels(HostSurface* surface, PixelSurface* pixels) {
  // Copies the pointer's own bytes (sizeof pixels is a pointer's size) instead of casting the byte
  // array, so no alignment of hostBytes is assumed; PixelsOf reads them back the same way.
  std::memcpy(surface->hostBytes, &pixels, sizeof pixels);
}

// Holds the single editor window and its frame surface; SetEditorFrame keeps window null whenever
// frame is null, so a window is never matched without a frame.
struct EditorFrame {
  void* window = nullptr;
  HostSurface* frame = nullptr;
} editorFrame;

// The one prototype the library asks for: 32-bit colour, type 1, driver 3.
struct Prototype {
  // GetPrototype compares a request with these fields one by one, and the library receives this
  // object's address as its prototype handle.
  int depth, type, driver;
};
Prototype prototype{32, 1, 3};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
// The unnamed int is ignored. A null window, or any window other than the recorded one, answers
// null, so every lookup fails until SetEditorFrame has run.
HostSurface* EditorWindowSurface(void* window, int) {
  return window && window == editorFrame.window ? editorFrame.frame : nullptr;
}
int HOSTSIM_THISCALL IsValid(const HostSurface* self) {
  const PixelSurface* p = PixelsOf(self);
  return p && p->IsValid() ? 1 : 0;
}
int HOSTSIM_THISCALL Width(const HostSurface* self) {
  const PixelSurface* p = PixelsOf(self);
  return p ? p->Width() : 0;
}
int HOSTSIM_THISCALL Height(const HostSurface* self) {
  const PixelSurface* p = PixelsOf(self);
  return p ? p->Height() : 0;
}
int HOSTSIM_THISCALL HasAlpha(const HostSurface* self) {
  const PixelSurface* p = PixelsOf(self);
  return p && p->HasAlpha() ? 1 : 0;
}
void HOSTSIM_THISCALL DeleteContents(HostSurface* self) {
  // Clear empties the pixels but keeps the PixelSurface itself, so the object stays constructed.
  if (PixelSurface* p = PixelsOf(self)) p->Clear();
}
// Nothing happens when either object has no pixels; if CloneFrom throws, the target is cleared
// rather than left partly copied.
void HOSTSIM_THISCALL Clone(HostSurface* self, const HostSurface* source, int w, int h) {
  PixelSurface* p = PixelsOf(self);
  const PixelSurface* s = PixelsOf(source);
  if (!p || !s) return;
  try {
    p->CloneFrom(*s, w, h);
  } catch (...) {
    p->Clear();
  }
}
void HOSTSIM_THISCALL SetTransparentColour(HostSurface* self, uint32_t colour) {
  if (PixelSurface* p = PixelsOf(self)) p->SetTransparentColour(colour);
}
// Only the kBlitKeepAlpha bit of flags is looked at. The result is 1 when BlitOnto succeeds, and 0
// when it fails or either side has no pixels.
int HOSTSIM_THISCALL Blit(const HostSurface* self, HostSurface* target, int x, int y, uint32_t flags) {
  PixelSurface* p = PixelsOf(self);
  PixelSurface* t = PixelsOf(target);
  if (!p || !t) return 0;
  return p->BlitOnto(*t, x, y, (flags & Kestrune::Host::kBlitKeepAlpha) != 0) ? 1 : 0;
}
// The pitch reported is the surface width, so the alpha plane has one byte per pixel with no row
// padding. A null pitch pointer is allowed, and pitch is 0 when there is no plane.
uint8_t* HOSTSIM_THISCALL LockAlpha(HostSurface* self, int* pitch) {
  PixelSurface* p = PixelsOf(self);
  uint8_t* plane = p ? p->AlphaPlane() : nullptr;
  if (pitch) *pitch = plane ? p->Width() : 0;
  return plane;
}
// LockAlpha takes no lock of its own, so there is nothing to release.
void HOSTSIM_THISCALL UnlockAlpha(HostSurface*) {}
void HOSTSIM_THISCALL Fill(HostSurface* self, int x, int y, int w, int h, uint32_t colour) {
  if (PixelSurface* p = PixelsOf(self)) p->Fill(x, y, w, h, colour);
}
// Of rect only elements 0, 1 and 3 reach DrawText; the unnamed arguments are ignored, and a null
// text or rect or a negative length answers 0.
int HOSTSIM_THISCALL DrawText(HostSurface* self, const char16_t* text, int length, const int32_t* rect, uint32_t,
                               uint32_t colour, void*, int, int, int, int, int, int, int) {
  PixelSurface* p = PixelsOf(self);
  if (!p || !text || !rect || length < 0) return 0;
  // The notice's format does not clip at the right edge; the bottom edge still holds.
  p->DrawText(text, length, rect[0], rect[1], rect[3], colour);
  return 1;
}
// Accepts only the exact triple 32, 1, 3; any other request answers 0 and leaves *out untouched.
int GetPrototype(SurfacePrototype** out, int depth, int type, int driver) {
  if (!out || depth != prototype.depth || type != prototype.type || driver != prototype.driver) return 0;
  *out = reinterpret_cast<SurfacePrototype*>(&prototype);
  return 1;
}
void HOSTSIM_THISCALL Construct(HostSurface* self) {
  if (!self) return;
  // Zeroing first keeps every byte after the stored pointer at zero.
  std::memset(self->hostBytes, 0, sizeof self->hostBytes);
  // With nothrow a failed allocation stores null, and every member routine then treats the object
  // as having no pixels.
  StorePixels(self, new (std::nothrow) PixelSurface);
}
void HOSTSIM_THISCALL Destruct(HostSurface* self) {
  if (!self) return;
  // Deleting a null pointer does nothing; clearing the stored pointer afterwards makes a second
  // Destruct, or any later call, see an object without pixels.
  delete PixelsOf(self);
  StorePixels(self, nullptr);
}
// The prototype argument is not consulted; if Create throws, the surface is cleared.
void HOSTSIM_THISCALL Create(HostSurface* self, int w, int h, SurfacePrototype*) {
  PixelSurface* p = PixelsOf(self);
  if (!p) return;
  try {
    p->Create(w, h);
  } catch (...) {
    p->Clear();
  }
}
void HOSTSIM_THISCALL CreateAlpha(HostSurface* self) {
  PixelSurface* p = PixelsOf(self);
  if (!p) return;
  try {
    p->CreateAlpha();
  } catch (...) {
    // Out of memory: the surface stays without an alpha plane, which the library asks about.
  }
}
// An object without pixels answers SurfaceErrorEmpty.
int HOSTSIM_THISCALL LastError(const HostSurface* self) {
  const PixelSurface* p = PixelsOf(self);
  return p ? p->LastError() : SurfaceErrorEmpty;
}
#pragma GCC diagnostic pop

// The entries must follow the field order of SurfaceRoutines; the last four routines come from
// image_filter.h.
const Kestrune::Host::SurfaceRoutines routines = {&EditorWindowSurface,
                                                  &IsValid,
                                                  &Width,
                                                  &Height,
                                                  &HasAlpha,
                                                  &DeleteContents,
                                                  &Clone,
                                                  &SetTransparentColour,
                                                  &Blit,
                                                  &LockAlpha,
                                                  &UnlockAlpha,
                                                  &Fill,
                                                  &DrawText,
                                                  &GetPrototype,
                                                  &Construct,
                                                  &Destruct,
                                                  &Create,
                                                  &CreateAlpha,
                                                  &LastError,
                                                  &CreateMemoryFile,
                                                  &OpenMemoryFile,
                                                  &ImportImage,
                                                  &ImportInformation};

}  // namespace

// Every caller gets this same table.
const Kestrune::Host::SurfaceRoutines& SimulatedSurfaceRoutines() {
  return routines;
}

// Reads the pointer back byte by byte as StorePixels wrote it; an all-zero object yields null.
PixelSurface* PixelsOf(const HostSurface* surface) {
  if (!surface) return nullptr;
  PixelSurface* pixels;
  std::memcpy(&pixels, surface->hostBytes, sizeof pixels);
  return pixels;
}

// Builds the object through the table's construct entry, so it gets its pixels just as the
// library's own objects do.
OwnedHostSurface::OwnedHostSurface() {
  routines.construct(&host_);
}
// Deletes the pixels through the table's destruct entry, pairing with the constructor.
OwnedHostSurface::~OwnedHostSurface() {
  routines.destruct(&host_);
}
PixelSurface* OwnedHostSurface::Pixels() {
  return PixelsOf(&host_);
}

// A null frame clears the window too, so EditorWindowSurface cannot answer for a window that has
// no frame.
void SetEditorFrame(void* window, HostSurface* frame) {
  editorFrame.window = frame ? window : nullptr;
  editorFrame.frame = frame;
}

}  // namespace HostSim
