#pragma once
// A part of the engine that runs once per frame at a fixed point of the loop (input, animation,
// drawing, the outside services); the engine's frame order is written in platform/engine.h.

namespace platform {

class FrameStage {
 public:
  virtual ~FrameStage() = default;
  virtual void RunStage() = 0;
};

}  // namespace platform
