// AmqpOptions (KvoAmqpOptions), AmqpConnection (KvoAmqpConnection) and
// AmqpQueue (KvoAmqpQueue): the broker layer, where it is built.
#include <pybind11/pybind11.h>

#include <kvoi/kvogmo.hpp>
#include <kvoi/kvogmo2.hpp>
#include <kvoi_amqp/kvoamqp.hpp>

#include <string>
#include <utility>

#include "bindings.hpp"
#include "conversions.hpp"
#include "fields.hpp"

namespace kvoi_python {

namespace {

// A queue holds its connection's address, so the Python queue holds the
// Python connection for as long as it is open.
struct PyQueue : KvoAmqpQueue {
  // Assigned by openQueue only after the library has opened the queue, and emptied by the close
  // method only after the library has closed it. A call that fails raises before either step, so
  // the reference held until then stays.
  py::object connection;
};

// The calls that wait on the network run without the interpreter lock, so
// that other Python threads go on; the objects they use must not be used by
// another thread meanwhile (one thread at a time, as in C++).
template <class Call>
bool unlocked(Call call) {
  // The destructor of this object takes the lock back, both on a normal return and when the call
  // throws. Inside the call no Python object may be touched and no Python error raised, so callers
  // convert their arguments beforehand and run check on the result afterwards.
  py::gil_scoped_release release;
  return call();
}

// Options arrive as a pointer because pybind11 passes Python's None, the default, as null; null
// selects the overload that takes the channel definition alone.
void connect(KvoAmqpConnection& self, const KvoChl& channel, const KvoAmqpOptions* options) {
  // check stands outside the unlocked call because it raises a Python exception from the
  // connection's codes, which needs the interpreter lock.
  check(unlocked([&] {
          return options == nullptr ? self.connect(channel) : self.connect(channel, *options);
        }),
        self, "AmqpConnection.connect");
}

// One body serves both get overloads of the Python class: Options is deduced as KvoGmo or KvoGmo3
// from the binding that calls it.
template <class Options>
void get(PyQueue& self, PyMessage& message, Options& options, long wait) {
  // A get may write to the message's buffer or replace it, which would pull the bytes from under a
  // memoryview. The test has to come before the lock is released, since the view counts are
  // guarded by that lock.
  refuseWhileExported(&message, "AmqpQueue.get");
  // The result is kept instead of being checked at once, so that the hold can be brought up to
  // date before an exception leaves the function.
  const bool got = unlocked([&] { return self.get(message, options, wait); });
  // Must precede check, which raises on failure: a get that failed may have changed the buffer
  // too. If the message went back to an automatic buffer, this lets go of the Python object whose
  // memory it used, and that needs the interpreter lock, held again by now.
  message.syncHold();
  check(got, self, "AmqpQueue.get");
}

// Shared by the open and create methods. The name and the connection are converted first, the
// library is called without the lock, and the connection is stored last.
void openQueue(PyQueue& self, py::object connection, py::handle name, bool create, bool durable) {
  // The library gets a pointer into this string, so it has to be a local that outlives the
  // unlocked call.
  const std::string text = textBytes(name, "AmqpQueue.name");
  // The cast throws for an object that is not an AmqpConnection, before the queue is touched. The
  // connection parameter keeps the Python object alive while the reference is in use without the
  // lock.
  auto& target = connection.cast<KvoAmqpConnection&>();
  const bool opened = unlocked([&] {
    return create ? self.create(target, text.c_str(), durable) : self.open(target, text.c_str());
  });
  check(opened, self, create ? "AmqpQueue.create" : "AmqpQueue.open");
  // A connection stored by an earlier open loses its reference here, when the queue has already
  // been opened on the new one.
  self.connection = std::move(connection);
}

}  // namespace

// AmqpOptions is registered before AmqpConnection, whose connect method takes it: pybind11 writes
// the signature into the docstring when a method is defined, and a class not yet registered would
// appear there under its C++ name.
void bindAmqp(py::module_& module) {
  module.attr("amqp_available") = true;
  module.attr("KVAMQP_NO_WAIT") = KVAMQP_NO_WAIT;
  module.attr("KVAMQP_WAIT_UNLIMITED") = KVAMQP_WAIT_UNLIMITED;

  // The text setters share one pattern: textBytes turns the value into bytes and refuses other
  // types and embedded NULs, as the library takes C strings; then check turns a value that the
  // library rejects into an exception. A value that fails to convert leaves the options unchanged.
  py::class_<KvoAmqpOptions> options(module, "AmqpOptions", R"doc(
What a connection needs beyond its channel definition (C++ KvoAmqpOptions):
the virtual host, TLS and its files, the connect timeout, and a password
longer than the definition's 12 characters. The password can be set and
cleared, never read.
)doc");
  addCodes(options);
  options.def(py::init<>());
  options
      .def_property(
          "virtual_host", [](const KvoAmqpOptions& self) { return toStr(self.virtualHost()); },
          [](KvoAmqpOptions& self, py::handle value) {
            const std::string text = textBytes(value, "AmqpOptions.virtual_host");
            check(self.setVirtualHost(text.c_str()), self, "AmqpOptions.virtual_host");
          },
          "The virtual host (\"/\" unless set).")
      .def_property("tls", &KvoAmqpOptions::tls, &KvoAmqpOptions::setTls,
                    "True to connect with TLS (amqps).")
      .def_property("verify_peer", &KvoAmqpOptions::verifyPeer, &KvoAmqpOptions::setVerifyPeer,
                    "True (the default) to verify the broker's certificate.")
      .def_property("verify_host_name", &KvoAmqpOptions::verifyHostName,
                    &KvoAmqpOptions::setVerifyHostName,
                    "True (the default) to verify the broker's host name against its certificate.")
      .def_property(
          "ca_file", [](const KvoAmqpOptions& self) { return toStr(self.caFile()); },
          [](KvoAmqpOptions& self, py::handle value) {
            const std::string text = textBytes(value, "AmqpOptions.ca_file");
            check(self.setCaFile(text.c_str()), self, "AmqpOptions.ca_file");
          },
          "The file of the certificate authorities that the broker's certificate is checked with.")
      .def(
          "set_client_certificate",
          [](KvoAmqpOptions& self, py::handle certificate, py::handle key) {
            // Both names are converted before the setter runs, so a key name that textBytes
            // refuses does not leave a new certificate paired with the old key.
            const std::string certificateFile =
                textBytes(certificate, "AmqpOptions.set_client_certificate");
            const std::string keyFile = textBytes(key, "AmqpOptions.set_client_certificate");
            check(self.setClientCertificate(certificateFile.c_str(), keyFile.c_str()), self,
                  "AmqpOptions.set_client_certificate");
          },
          py::arg("certificate_file"), py::arg("key_file"),
          "The client certificate and its key, for brokers that ask for one.")
      .def_property_readonly(
          "client_certificate_file",
          [](const KvoAmqpOptions& self) { return toStr(self.clientCertificateFile()); },
          "The client certificate's file.")
      .def_property_readonly(
          "client_key_file", [](const KvoAmqpOptions& self) { return toStr(self.clientKeyFile()); },
          "The client key's file.")
      .def_property(
          "connect_timeout", &KvoAmqpOptions::connectTimeout,
          [](KvoAmqpOptions& self, py::handle value) {
            // A value beyond 32 bits, such as 2147483648, raises FieldWidthError here and never
            // reaches the setter as a wrapped number.
            self.setConnectTimeout(toInt32(value, "AmqpOptions.connect_timeout"));
          },
          "Milliseconds to wait for each address to answer (at least 1).")
      .def(
          "set_password",
          [](KvoAmqpOptions& self, py::handle value) {
            const std::string text = textBytes(value, "AmqpOptions.set_password");
            check(self.setPassword(text.c_str()), self, "AmqpOptions.set_password");
          },
          py::arg("password"),
          "A password of up to 1023 characters, used instead of the channel definition's; kept "
          "in memory that is locked out of swap and core dumps. It cannot be read back.")
      .def("clear_password", &KvoAmqpOptions::clearPassword, "Wipes the password.")
      .def_property_readonly("has_password", &KvoAmqpOptions::hasPassword,
                             "True while a password is set.")
      .def("__repr__", [](const KvoAmqpOptions& self) {
        // The host goes through Python's repr, which quotes it and escapes odd characters. With
        // host "/" and TLS off the result is <kvoi.AmqpOptions virtual_host='/' tls=False>.
        return "<kvoi.AmqpOptions virtual_host=" +
               py::repr(toStr(self.virtualHost())).cast<std::string>() +
               " tls=" + (self.tls() ? "True" : "False") + ">";
      });

  // connect, disconnect, commit and backout run without the interpreter lock, so that lock does
  // not keep threads apart during them. Until such a call returns, no other thread may use the
  // connection or a queue opened on it, not even to read a property.
  py::class_<KvoAmqpConnection> connection(module, "AmqpConnection", R"doc(
A connection to an AMQP 0-9-1 broker (C++ KvoAmqpConnection), opened from a
ChannelDefinition: connection_name lists "host(port)" entries tried in order,
user_id and password are the credentials, heart_beat_interval the heartbeat,
maximum_message_length the longest data put and get accept. It is also the
unit of work (commit, backout) of the queues opened on it. A broken
connection is connected again by the next call. Used as a context manager it
disconnects at the end (backing out unfinished work).
)doc");
  addCodes(connection);
  connection.def(py::init<>())
      .def(
          "connect",
          [](KvoAmqpConnection& self, const KvoChl& channel, const KvoAmqpOptions* options) {
            connect(self, channel, options);
          },
          py::arg("channel"), py::arg("options") = nullptr,
          "Opens the connection; an open one is disconnected first.")
      .def("disconnect", [](KvoAmqpConnection& self) { unlocked([&] { return self.disconnect(); }); },
           "Backs out the unit of work and closes the connection.")
      .def_property_readonly("connected", &KvoAmqpConnection::connected,
                             "True while a session with the broker is open.")
      .def_property_readonly(
          "connected_address",
          [](const KvoAmqpConnection& self) { return toStr(self.connectedAddress()); },
          "The \"host(port)\" entry of the open session; empty while none.")
      .def_property_readonly("reconnect_count", &KvoAmqpConnection::reconnectCount,
                             "How often a broken connection was connected again.")
      .def_property_readonly("maximum_message_length", &KvoAmqpConnection::maximumMessageLength,
                             "The maximum message length that connect() took.")
      .def(
          "commit",
          [](KvoAmqpConnection& self) {
            // The connection's codes are read for the exception only after the unlocked call has
            // ended, when this thread holds the lock again.
            check(unlocked([&] { return self.commit(); }), self, "AmqpConnection.commit");
          },
          "Publishes the messages put under sync point, acknowledges those got under it.")
      .def(
          "backout",
          [](KvoAmqpConnection& self) {
            check(unlocked([&] { return self.backout(); }), self, "AmqpConnection.backout");
          },
          "Drops the messages put under sync point, returns those got under it to their queues.")
      .def_property_readonly("uncommitted_gets", &KvoAmqpConnection::uncommittedGets,
                             "Messages got under sync point since the last commit or backout.")
      .def_property_readonly("uncommitted_puts", &KvoAmqpConnection::uncommittedPuts,
                             "Messages put under sync point since the last commit or backout.")
      .def("__enter__", [](py::object self) { return self; })
      .def("__exit__", [](KvoAmqpConnection& self, py::args) {
        // Nothing is returned, so Python sees None and an exception raised in the with block
        // carries on. Work has to be committed inside the block: what is still open at its end is
        // backed out, whether the block finished normally or raised.
        unlocked([&] { return self.disconnect(); });
      });

  py::class_<PyQueue> queue(module, "AmqpQueue", R"doc(
A queue on a broker (C++ KvoAmqpQueue), opened by name on an AmqpConnection,
which it keeps alive while it is open. put() returns once the broker has
confirmed the message; get() fills a Message from the queue.
)doc");
  addCodes(queue);
  queue.def(py::init<>())
      .def(
          "open",
          [](PyQueue& self, py::object connection, py::handle name) {
            // The first flag selects open over create; the durable flag after it has no effect on
            // an open.
            openQueue(self, std::move(connection), name, false, true);
          },
          py::arg("connection"), py::arg("name"), "Opens the queue of that name.")
      .def(
          "create",
          [](PyQueue& self, py::object connection, py::handle name, bool durable) {
            openQueue(self, std::move(connection), name, true, durable);
          },
          py::arg("connection"), py::arg("name"), py::arg("durable") = true,
          "Opens the queue, declaring it first when the broker has none of that name.")
      .def(
          "close",
          [](PyQueue& self) {
            // The library's queue has to let go of the connection's address before the Python
            // reference goes, so the close comes first.
            check(self.close(), self, "AmqpQueue.close");
            // If this was the last reference, Python destroys the connection object at this point.
            self.connection = py::object();
          },
          "Forgets the queue and its connection.")
      .def_property_readonly("is_open", &PyQueue::isOpen, "True while the queue is open.")
      .def_property_readonly(
          "name", [](const PyQueue& self) { return toStr(self.name()); },
          "The queue's name; empty while closed.")
      .def(
          "put",
          [](PyQueue& self, const PyMessage& message, bool syncPoint) {
            // Unlike get, put takes the message as const and does not refuse one that is being
            // viewed. The bytes are used without the interpreter lock, though, so no other thread
            // may write through a view until the call returns.
            check(unlocked([&] { return self.put(message, syncPoint); }), self, "AmqpQueue.put");
          },
          py::arg("message"), py::arg("sync_point") = false,
          "Puts the message (its descriptor and data); without sync point it returns once the "
          "broker has confirmed it.")
      .def(
          "get",
          [](PyQueue& self, PyMessage& message, KvoGmo& options, long wait) {
            get(self, message, options, wait);
          },
          py::arg("message"), py::arg("options"), py::arg("wait_interval") = KVAMQP_NO_WAIT,
          "Gets the next message into message, waiting up to wait_interval milliseconds "
          "(KVAMQP_NO_WAIT, KVAMQP_WAIT_UNLIMITED); no message raises kvoi.Error 7011.")
      .def(
          "get",
          [](PyQueue& self, PyMessage& message, KvoGmo3& options, long wait) {
            get(self, message, options, wait);
          },
          py::arg("message"), py::arg("options"), py::arg("wait_interval") = KVAMQP_NO_WAIT)
      .def_property_readonly("data_length_needed", &PyQueue::dataLengthNeeded,
                             "The data length of a message the last get left on the queue "
                             "because it did not fit.")
      .def(
          "depth",
          [](PyQueue& self) {
            // Filled by reference during the unlocked call and returned only when check has
            // passed, so a failed query raises and is not mistaken for an empty queue.
            long messages = 0;
            check(unlocked([&] { return self.depth(messages); }), self, "AmqpQueue.depth");
            return messages;
          },
          "The number of messages ready on the queue.");
}

}  // namespace kvoi_python
