#pragma once
// A process-wide count of live automation objects. Every object built on UnknownObject or
// DispatchObject counts itself while it exists, in whichever library it lives, because the
// counter sits in this shared runtime. Tests read it before and after a case to prove that
// every reference handed out was given back; they compare with the count at the start rather
// than with zero, because built-in class factories (CoRegisterBuiltinClass) live as long as
// the process.

class LiveObjects {
  public:
    // Objects created and not yet destroyed, in the whole process.
    static long Count();

    // Called by an object's constructor and destructor; objects that do not derive from the
    // runtime's bases may call them to take part in the count.
    static void Created();
    static void Destroyed();
};
