# The relayed message of the benchmark's relay cases, as Cap'n Proto carries
# it: the dead-letter routing, the reference names and the data.
@0xb3c1d2e4f5a69788;

using Cxx = import "/capnp/c++.capnp";
$Cxx.namespace("kvoi_bench::cp");

struct DeadLetter {
  destinationQueue @0 :Text;
  destinationQueueManager @1 :Text;
  reason @2 :Int32;
  putDate @3 :Text;
  putTime @4 :Text;
}

struct Reference {
  sourceName @0 :Text;
  destinationName @1 :Text;
}

struct Relay {
  deadLetter @0 :DeadLetter;
  reference @1 :Reference;
  data @2 :Data;
}
