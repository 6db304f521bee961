# Writes the page's shell: studio.html with studio.css and studio.js put in place of their
# markers. Run with -DSOURCE_DIR=... -DOUTPUT=... -DVERSION=...
file(READ ${SOURCE_DIR}/studio.html page)
file(READ ${SOURCE_DIR}/studio.css style)
file(READ ${SOURCE_DIR}/studio.js script)
# A script may not hold the text that would end its element.
string(REPLACE "</script" "<\\/script" script "${script}")
string(REPLACE "/*STUDIO_STYLE*/" "${style}" page "${page}")
string(REPLACE "/*STUDIO_SCRIPT*/" "${script}" page "${page}")
string(REPLACE "STUDIO_VERSION" "${VERSION}" page "${page}")
file(WRITE ${OUTPUT} "${page}")
