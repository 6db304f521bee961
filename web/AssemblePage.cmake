# Writes the page's shell: studio.html with studio.css and the bundled script put in place of their
# markers. Run with -DSOURCE_DIR=... -DSCRIPT=... -DOUTPUT=... -DVERSION=...
file(READ ${SOURCE_DIR}/studio.html page)
file(READ ${SOURCE_DIR}/studio.css style)
file(READ ${SCRIPT} script)
# A script may not hold the text that would end its element.
string(REPLACE "</script" "<\\/script" script "${script}")
string(REPLACE "/*STUDIO_STYLE*/" "${style}" page "${page}")
string(REPLACE "/*STUDIO_SCRIPT*/" "${script}" page "${page}")
string(REPLACE "STUDIO_VERSION" "${VERSION}" page "${page}")
file(WRITE ${OUTPUT} "${page}")
