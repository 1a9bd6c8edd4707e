// A linked member operation of the object: a member-function pointer of any signature whose
// parameters are 32-bit values (int, float, bool, or a host text pointer), stored next to the
// function that knows how to call it. Calling goes through one typed trampoline per signature,
// so no call ever casts a function pointer to another signature.
//
// The framework knows the object only as its ExtensionBase: a trampoline is instantiated where
// the object's class is complete, and turns the base pointer back into the object with a
// static_cast that the compiler checks against the class hierarchy.
#pragma once

#include "host/host_interface.h"

#include <cstdint>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

namespace Kestrune {

class ExtensionBase;

using Host::HostWord;

// One decoded parameter as the dispatch reads it: integers and float bits in the low 32 bits,
// text as the host's pointer.
using ParamWord = HostWord;

// What a member takes or answers at one position, as far as the descriptor can say it.
enum class ValueKind : uint8_t { None, Integer, Bool, Float, Text };

class MemberCall {
 public:
  static constexpr unsigned kMaxParameters = 16;

  MemberCall() = default;

  // Wraps `function`, a pointer to a member of Object (derived from ExtensionBase) taking only
  // int, float, bool or `const char16_t*` parameters and returning void, bool, int, float or
  // `const char16_t*`.
  template <typename Object, typename Result, typename... Args>
  static MemberCall Of(Result (Object::*function)(Args...)) {
    static_assert(std::is_base_of_v<ExtensionBase, Object>, "operations are members of the object");
    static_assert(sizeof(function) <= kStorage, "member pointer storage");
    static_assert(sizeof...(Args) <= kMaxParameters, "at most 16 parameters");
    MemberCall call;
    std::memcpy(call.storage_, &function, sizeof function);
    call.invoke_ = &Trampoline<Object, Result, Args...>;
    call.parameterCount_ = sizeof...(Args);
    call.result_ = KindOf<Result>();
    const ValueKind kinds[] = {KindOf<std::decay_t<Args>>()..., ValueKind::None};
    for (unsigned i = 0; i < sizeof...(Args); ++i) call.parameters_[i] = kinds[i];
    return call;
  }

  explicit operator bool() const { return invoke_ != nullptr; }
  unsigned parameterCount() const { return parameterCount_; }
  ValueKind parameterKind(unsigned index) const {
    return index < kMaxParameters ? parameters_[index] : ValueKind::None;
  }
  ValueKind resultKind() const { return result_; }

  // Calls the member on `object` with `args` (at least parameterCount() of them). The result
  // comes back as a word: integers and bools as is, floats as their bits, text as its pointer.
  HostWord operator()(ExtensionBase* object, const ParamWord* args) const { return invoke_(storage_, object, args); }

 private:
  static constexpr size_t kStorage = 2 * sizeof(void*);
  using Invoker = HostWord (*)(const unsigned char* storage, ExtensionBase* object, const ParamWord* args);

  template <typename T>
  static constexpr ValueKind KindOf() {
    if constexpr (std::is_void_v<T>) {
      return ValueKind::None;
    } else if constexpr (std::is_same_v<T, bool>) {
      return ValueKind::Bool;
    } else if constexpr (std::is_same_v<T, float>) {
      return ValueKind::Float;
    } else if constexpr (std::is_pointer_v<T>) {
      return ValueKind::Text;
    } else {
      static_assert(std::is_integral_v<T> && sizeof(T) <= 4, "parameters are 32-bit values");
      return ValueKind::Integer;
    }
  }

  template <typename T>
  static T Decode(ParamWord word) {
    if constexpr (std::is_same_v<T, float>) {
      uint32_t bits = static_cast<uint32_t>(word);
      float f;
      std::memcpy(&f, &bits, sizeof f);
      return f;
    } else if constexpr (std::is_pointer_v<T>) {
      return reinterpret_cast<T>(word);
    } else if constexpr (std::is_same_v<T, bool>) {
      return (static_cast<uint32_t>(word) & 0xFF) != 0;
    } else {
      return static_cast<T>(static_cast<int32_t>(static_cast<uint32_t>(word)));
    }
  }

  template <typename R>
  static HostWord Encode(R value) {
    if constexpr (std::is_same_v<R, float>) {
      uint32_t bits;
      std::memcpy(&bits, &value, sizeof bits);
      return static_cast<HostWord>(bits);
    } else if constexpr (std::is_pointer_v<R>) {
      return reinterpret_cast<HostWord>(value);
    } else {
      return static_cast<HostWord>(value);
    }
  }

  template <typename Object, typename Result, typename... Args, size_t... I>
  static HostWord CallWith(Result (Object::*function)(Args...), Object* object, const ParamWord* args,
                           std::index_sequence<I...>) {
    if constexpr (std::is_void_v<Result>) {
      (object->*function)(Decode<std::decay_t<Args>>(args[I])...);
      return 0;
    } else {
      return Encode((object->*function)(Decode<std::decay_t<Args>>(args[I])...));
    }
  }

  template <typename Object, typename Result, typename... Args>
  static HostWord Trampoline(const unsigned char* storage, ExtensionBase* base, const ParamWord* args) {
    Result (Object::*function)(Args...);
    std::memcpy(&function, storage, sizeof function);
    return CallWith(function, static_cast<Object*>(base), args, std::index_sequence_for<Args...>{});
  }

  alignas(void*) unsigned char storage_[kStorage] = {};
  Invoker invoke_ = nullptr;
  unsigned parameterCount_ = 0;
  ValueKind result_ = ValueKind::None;
  ValueKind parameters_[kMaxParameters] = {};
};

}  // namespace Kestrune
