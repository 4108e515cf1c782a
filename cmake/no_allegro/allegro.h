#error "the model and the document core build without Allegro; draw in the gui library"
