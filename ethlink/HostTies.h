#pragma once
// What the library's code leaves in the host's application: the connections it made (the widget
// layer connects to the application's own signals) and objects of its own classes that it handed
// to the application (the layer's shared styles and event filters are the application's
// children). The application outlives the library in a host that unloads it, and would call
// into code that is no longer there: on the next signal, or as it is destroyed.
namespace ethlink {

// Disconnects every connection made by the library's code that is still there, and frees the
// objects of the library's classes left in the application (only on the application's thread,
// where they live). Called as the library is unloaded, after its panels are freed.
void CutHostTies();

} // namespace ethlink
