// What a sender's media source items reach of their sender: the component that the sources tell
// of their end, the consumer that they feed, and the list of links that the sources' threads read.
// Main thread.
#pragma once

namespace vidpack {

class TComponent;
class IMediaSender;

class IMediaSourceHost {
 public:
  virtual TComponent& SenderComponent() = 0;
  virtual IMediaSender& MediaSender() = 0;
  // After any item's sources or choices changed, and after items came or went.
  virtual void SourcesChanged() = 0;

 protected:
  ~IMediaSourceHost() = default;
};

}  // namespace vidpack
