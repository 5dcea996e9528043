// The application's own storage and transport, which the README's snippets
// call: a store of one run of bytes, kept by save and send, given back by
// load and receive (application.cpp).
#ifndef KVOI_README_APPLICATION_HPP
#define KVOI_README_APPLICATION_HPP

void save(const char* bytes, unsigned length);
const char* load(unsigned& length);
void send(const char* bytes, unsigned length);
const char* receive(unsigned& length);

#endif
