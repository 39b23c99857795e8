#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace quillmar {

template <typename Signature>
class FunctionRef;

// A callable passed down a call, without taking memory: it refers to the
// caller's callable, which must outlive the call.
template <typename Answer, typename... Arguments>
class FunctionRef<Answer(Arguments...)> {
 public:
  template <typename Callable,
            typename = std::enable_if_t<!std::is_same_v<std::decay_t<Callable>, FunctionRef>>>
  FunctionRef(Callable&& callable)  // NOLINT: taken in place of a callable
      : callable_(const_cast<void*>(static_cast<const void*>(std::addressof(callable)))),
        call_([](void* callable, Arguments... arguments) -> Answer {
          return (*static_cast<std::remove_reference_t<Callable>*>(callable))(
              std::forward<Arguments>(arguments)...);
        }) {}

  Answer operator()(Arguments... arguments) const {
    return call_(callable_, std::forward<Arguments>(arguments)...);
  }

 private:
  void* callable_;
  Answer (*call_)(void*, Arguments...);
};

}  // namespace quillmar
