// winapi/hidraw/InputPump.h - one thread that reads the input reports of every open hidraw node.
//
// Internal to winapi/hidraw. The kernel keeps only a short queue of reports per open descriptor
// (about 64, newest dropped when full) and nothing while no read is pending on ours would let it
// overflow, so reports are taken from the kernel as soon as they arrive, by one thread waiting in
// epoll on every node that has a handle with read access, and handed to the node's collections, whose
// handles keep them in their rings (as the system's class driver does).
//
// A source is a descriptor plus what to do with it; it stays alive while the pump reads it, so
// removing one never races a read in progress. Every member is safe to call from any thread; OnReady
// and OnLost run on the pump's thread without any lock of the pump held.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace hidraw {

class InputSource {
public:
  virtual ~InputSource() = default;
  virtual int Fd() const = 0;
  // The descriptor is readable: read what is there (non-blocking).
  virtual void OnReady() = 0;
  // The descriptor failed or hung up (the device is gone); it is no longer watched.
  virtual void OnLost() = 0;
};

class InputPump {
public:
  InputPump();
  ~InputPump();
  InputPump(const InputPump&) = delete;
  InputPump& operator=(const InputPump&) = delete;

  // Watches the source until Remove, or until it is lost. Returns a key for Remove; 0 when the source
  // cannot be watched.
  uint64_t Add(std::shared_ptr<InputSource> source);
  void Remove(uint64_t key);

private:
  void Run();
  std::shared_ptr<InputSource> Find(uint64_t key);

  int epollFd_ = -1;
  int stopFd_ = -1;
  std::mutex mutex_;
  std::map<uint64_t, std::shared_ptr<InputSource>> sources_;
  uint64_t nextKey_ = 1;
  std::thread thread_;
};

}  // namespace hidraw
