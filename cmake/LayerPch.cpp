// Anchors the precompiled Qt header the layers share (cmake/Layer.cmake).
